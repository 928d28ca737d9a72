// libFuzzer target: the SC5 loader behind --picture, on any bytes. It must
// either refuse the file with an Sc5Error or give the 30,375 bytes of the
// built-in picture's layout; anything else (a crash, another exception, a
// sanitizer report, a wrong size) is a fault.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sc5/sc5_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  try {
    std::vector<uint8_t> picture = yex::PictureFromSc5Bytes(file, "fuzz.sc5");
    if (picture.size() != 30375) std::abort();
  } catch (const yex::Sc5Error&) {
  }
  return 0;
}
