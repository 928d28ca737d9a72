// Pictures of the user's own: MSX2 SCREEN 5 files in the BSAVE layout, read
// once before the intro starts and put into the layout of the built-in one.
//
// What is accepted: a file that starts with the BSAVE identifier FEh, whose
// start address is 0000h and whose end address reaches at least 63FFh (the
// 200 rows the screen shows), and which holds every byte its header names.
// Bytes past the end address (disk padding) and the execution address are
// ignored. The palette table is taken from the file when the file covers
// 7680h..769Fh, bytes as they are; otherwise the MSX2 power-on palette is put
// in its place.
#ifndef YEX_SC5_SC5_FILE_H
#define YEX_SC5_SC5_FILE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace yex {

struct Sc5Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The normalised layout: a 7-byte header and video addresses 0000h..769Fh.
inline constexpr size_t kSc5Bytes = 30375;
inline constexpr size_t kSc5BitmapOffset = 7;       // video address 0000h
inline constexpr size_t kSc5PaletteOffset = 30343;  // video address 7680h
inline constexpr int kSc5Width = 256;
inline constexpr int kSc5Rows = 212;
inline constexpr int kSc5ShownRows = 200;
// Files longer than this are refused without being read whole.
inline constexpr size_t kSc5MaxFileBytes = 1 << 20;

// What the header of an accepted file says.
struct Sc5Header {
  uint16_t start = 0, end = 0, exec = 0;
  size_t fileBytes = 0;
  bool hasPalette = false;  // the file covers 7680h..769Fh
};

// Checks `file` as the loader does and returns its header; throws Sc5Error
// saying what is wrong.
Sc5Header CheckSc5Bytes(const std::vector<uint8_t>& file, const std::string& name);

// Reads `path` and returns 30,375 bytes in the built-in picture's layout.
// Throws Sc5Error with a message that says what is wrong with the file.
std::vector<uint8_t> LoadPictureForIntro(const std::string& path);

// The same for a file already in memory; `name` is used in messages.
std::vector<uint8_t> PictureFromSc5Bytes(const std::vector<uint8_t>& file, const std::string& name);

// A regular file opened for reading. Anything else (a FIFO, which would
// wait for ever for a writer; a device; a folder) is refused with Sc5Error,
// as is a file that cannot be opened.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;
InputFile OpenInputFile(const std::string& path);

// Refuses (Sc5Error) a file of more than kSc5MaxFileBytes.
void CheckPictureFileSize(size_t bytes, const std::string& name);

// The whole of a file, at most kSc5MaxFileBytes; throws Sc5Error.
std::vector<uint8_t> ReadPictureFile(const std::string& path);

// The MSX2 power-on palette as 16 table entries of 2 bytes.
extern const uint8_t kMsx2DefaultPalette[32];

}  // namespace yex

#endif
