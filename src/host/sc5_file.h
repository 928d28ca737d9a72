// Pictures of the user's own: MSX2 SCREEN 5 files in the BSAVE layout, read
// once before the intro starts and put into the layout of the built-in one.
#ifndef YEX_HOST_SC5_FILE_H
#define YEX_HOST_SC5_FILE_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace yex {

struct Sc5Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads `path` and returns 30,375 bytes in the built-in picture's layout.
// Throws Sc5Error with a message that says what is wrong with the file.
std::vector<uint8_t> LoadPictureForIntro(const std::string& path);

// The same for a file already in memory; `name` is used in messages.
std::vector<uint8_t> PictureFromSc5Bytes(const std::vector<uint8_t>& file, const std::string& name);

}  // namespace yex

#endif
