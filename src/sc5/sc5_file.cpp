/*
 * Turns a BSAVE picture file into one fixed 30,375-byte layout. LoadPictureForIntro takes a path
 * through ReadPictureFile, which opens it with OpenInputFile and limits the size while reading,
 * and hands the bytes to PictureFromSc5Bytes. There CheckSc5Bytes validates the header first, and
 * the copies of rows and palette rely on that check for their bounds. Refusals are thrown as
 * Sc5Error, and no state is kept between calls.
 */
#include "sc5/sc5_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yex {

namespace {

// Red, green, blue levels 0..7 of the power-on palette, in table form:
// first byte 0RRR0BBB, second byte 00000GGG.
constexpr uint8_t Entry1(int r, int b) { return uint8_t(r << 4 | b); }
constexpr uint8_t Entry2(int g) { return uint8_t(g); }

constexpr uint16_t kLastShownAddress = 0x63FF;  // row 199, byte 127
constexpr uint16_t kPaletteFirst = 0x7680;
constexpr uint16_t kPaletteLast = 0x769F;

std::string Hex4(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%04Xh", v & 0xFFFF);
  return s;
}

std::string Hex2(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02Xh", v & 0xFF);
  return s;
}

}  // namespace

// Each colour is an Entry1, Entry2 pair, so colour 2, levels 1, 6, 1, is stored as 11h 06h. The
// header's extern declaration is what makes this const array visible to other source files.
const uint8_t kMsx2DefaultPalette[32] = {
    Entry1(0, 0), Entry2(0), Entry1(0, 0), Entry2(0), Entry1(1, 1), Entry2(6), Entry1(3, 3), Entry2(7),
    Entry1(1, 7), Entry2(1), Entry1(2, 7), Entry2(3), Entry1(5, 1), Entry2(1), Entry1(2, 7), Entry2(6),
    Entry1(7, 1), Entry2(1), Entry1(7, 3), Entry2(3), Entry1(6, 1), Entry2(6), Entry1(6, 4), Entry2(6),
    Entry1(1, 1), Entry2(4), Entry1(6, 5), Entry2(2), Entry1(5, 5), Entry2(5), Entry1(7, 7), Entry2(7),
};

Sc5Header CheckSc5Bytes(const std::vector<uint8_t>& file, const std::string& name) {
  const std::string who = "'" + name + "'";
  if (file.size() < 7) {
    throw Sc5Error(who + " is not a BSAVE file: " + std::to_string(file.size()) +
                   " bytes, shorter than the 7-byte header");
  }
  if (file[0] != 0xFE) {
    throw Sc5Error(who + " is not a BSAVE file: it starts with " + Hex2(file[0]) + ", not FEh");
  }
  Sc5Header h;
  h.start = uint16_t(file[1] | file[2] << 8);
  h.end = uint16_t(file[3] | file[4] << 8);
  h.exec = uint16_t(file[5] | file[6] << 8);
  h.fileBytes = file.size();
  if (h.start != 0) {
    throw Sc5Error(who + " starts at video address " + Hex4(h.start) +
                   ", not 0000h: it does not hold the picture's rows from the top");
  }
  if (h.end < kLastShownAddress) {
    throw Sc5Error(who + " is too short for 200 rows: it ends at video address " + Hex4(h.end) + " (" +
                   std::to_string((h.end + 1) / 128) + " whole rows); 200 rows end at 63FFh");
  }
  // The end address is inclusive, hence the 1: an end of 63FFh needs 7 + 25,600 = 25,607 bytes.
  // Passing this is what lets PictureFromSc5Bytes copy up to the end address without a bounds
  // check of its own.
  size_t needed = 7 + size_t(h.end) + 1;
  if (file.size() < needed) {
    throw Sc5Error(who + " is truncated: its header names video addresses 0000h.." + Hex4(h.end) + ", " +
                   std::to_string(needed) + " bytes with the header, but the file has " + std::to_string(file.size()));
  }
  h.hasPalette = h.end >= kPaletteLast;
  return h;
}

std::vector<uint8_t> PictureFromSc5Bytes(const std::vector<uint8_t>& file, const std::string& name) {
  Sc5Header h = CheckSc5Bytes(file, name);
  // Zero-filled, so rows the file does not reach come out as index 0: with an end of 63FFh, 25,600
  // bytes are copied and rows 200..211 stay empty.
  std::vector<uint8_t> out(kSc5Bytes, 0);
  const uint8_t header[7] = {0xFE, 0x00, 0x00, 0x9F, 0x76, 0x00, 0x00};
  std::memcpy(out.data(), header, 7);
  size_t bitmapBytes = size_t(kSc5Rows) * 128;
  size_t have = size_t(h.end) + 1;
  std::memcpy(out.data() + kSc5BitmapOffset, file.data() + 7, have < bitmapBytes ? have : bitmapBytes);
  // Levels past 7 (bits the format keeps clear) are passed on as they are;
  // the adapter's 6-bit colour registers cut what they make.
  if (h.hasPalette) {
    std::memcpy(out.data() + kSc5PaletteOffset, file.data() + 7 + kPaletteFirst, 32);
  } else {
    std::memcpy(out.data() + kSc5PaletteOffset, kMsx2DefaultPalette, 32);
  }
  return out;
}

#if defined(_WIN32)
// No FIFO to wait on there, and nothing inherited by chance; the file reads
// as bytes, not as text.
constexpr int kOpenForReading = O_RDONLY | O_BINARY;
#else
constexpr int kOpenForReading = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
#endif

InputFile OpenInputFile(const std::string& path) {
  auto refuse = [&](const std::string& why) { return Sc5Error("cannot read '" + path + "': " + why); };
  // Without blocking: opening a FIFO that has no writer would wait for one.
  // A regular file then reads the same as ever.
  int fd = ::open(path.c_str(), kOpenForReading);
  if (fd < 0) throw refuse(std::strerror(errno));
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    // Kept before close, which may set errno itself.
    int err = errno;
    ::close(fd);
    throw refuse(std::strerror(err));
  }
  // From here on the FILE owns the descriptor, so the refusals below close it by leaving scope.
  InputFile file(f);
  struct stat st {};
  // Asked of the open descriptor and not of the path, so the answer is for the very file that will
  // be read.
  if (::fstat(fd, &st) != 0) throw refuse(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw refuse("not a regular file");
  return file;
}

void CheckPictureFileSize(size_t bytes, const std::string& name) {
  if (bytes > kSc5MaxFileBytes) {
    throw Sc5Error("'" + name + "' is too large for a picture: more than " + std::to_string(kSc5MaxFileBytes) +
                   " bytes");
  }
}

std::vector<uint8_t> ReadPictureFile(const std::string& path) {
  InputFile f = OpenInputFile(path);
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (;;) {
    size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
    bytes.insert(bytes.end(), buffer, buffer + n);
    // Checked after each block, so at most one block past the limit is ever held. A file of
    // exactly 1,048,576 bytes passes: 16 full blocks, then an empty one that ends the loop.
    CheckPictureFileSize(bytes.size(), path);
    if (n < sizeof buffer) break;
  }
  // A short block means either the end of the file or a failed read; ferror tells them apart.
  if (std::ferror(f.get()) != 0) throw Sc5Error("cannot read '" + path + "': " + std::strerror(errno));
  return bytes;
}

std::vector<uint8_t> LoadPictureForIntro(const std::string& path) {
  return PictureFromSc5Bytes(ReadPictureFile(path), path);
}

}  // namespace yex
