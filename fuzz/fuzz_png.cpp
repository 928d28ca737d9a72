// libFuzzer target: the PNG import of the SC5 tool, on any bytes. It must
// either refuse them with an Sc5Error or give the 30,375 bytes of a picture.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sc5/sc5_file.h"
#include "sc5/sc5_png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> png(data, data + size);
  for (bool nearest : {false, true}) {
    try {
      std::vector<uint8_t> picture = yex::Sc5FromPngBytes(png, "fuzz.png", nearest);
      if (picture.size() != 30375) std::abort();
    } catch (const yex::Sc5Error&) {
    }
  }
  return 0;
}
