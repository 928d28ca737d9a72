// libFuzzer target: a PNG given to --picture (yex::ScreenPictureFromPngBytes),
// on any bytes. It must either refuse them with an Sc5Error or give the
// screen layout, every colour a 6-bit level.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sc5/png_picture.h"
#include "sc5/sc5_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> png(data, data + size);
  try {
    yex::UserPicture p = yex::ScreenPictureFromPngBytes(png, "fuzz.png");
    if (!p.screenLayout || p.bytes.size() != yex::kScreenPictureBytes) std::abort();
    uint8_t count = p.bytes[yex::kScreenPictureCountOffset];
    if (count < 1 || count > 16) std::abort();
    for (size_t i = 0; i < 48; ++i) {
      if (p.bytes[yex::kScreenPicturePaletteOffset + i] > 63) std::abort();
    }
  } catch (const yex::Sc5Error&) {
  }
  return 0;
}
