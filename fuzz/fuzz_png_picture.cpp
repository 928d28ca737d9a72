// libFuzzer target: a PNG given to --picture (yex::ScreenPictureFromPngBytes),
// on any bytes, as it is and with --quantize. Each must either refuse them
// with an Sc5Error or give the screen layout, at most 16 colours, every
// colour a 6-bit level, every pixel one of the loaded colours.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sc5/png_picture.h"
#include "sc5/sc5_file.h"

namespace {

void Check(const yex::UserPicture& p) {
  if (!p.screenLayout || p.bytes.size() != yex::kScreenPictureBytes) std::abort();
  uint8_t count = p.bytes[yex::kScreenPictureCountOffset];
  if (count < 1 || count > 16) std::abort();
  for (size_t i = 0; i < 48; ++i) {
    if (p.bytes[yex::kScreenPicturePaletteOffset + i] > 63) std::abort();
  }
  for (size_t i = 0; i < yex::kScreenPicturePaletteOffset; ++i) {
    uint8_t b = p.bytes[i];
    if ((b >> 4) >= count || (b & 15) >= count) std::abort();
  }
}

void Try(const std::vector<uint8_t>& png, bool quantize) {
  try {
    Check(yex::ScreenPictureFromPngBytes(png, "fuzz.png", quantize));
  } catch (const yex::Sc5Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> png(data, data + size);
  Try(png, false);
  Try(png, true);
  return 0;
}
