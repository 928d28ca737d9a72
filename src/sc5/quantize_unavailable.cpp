// For builds without libimagequant (the web page, which has no
// --quantize): what would need it says so.
#include "sc5/quantize.h"

#include "sc5/sc5_file.h"

namespace yex {

const char kQuantizeHint[] = "";

IndexedImage QuantizeImage(const RgbaImage&, ColourLevels, const std::string& who, std::vector<std::string>&) {
  throw Sc5Error(who + ": this build cannot make pictures into 16 colours");
}

std::vector<uint8_t> QuantizedSc5FromPngBytes(const std::vector<uint8_t>&, const std::string& name,
                                              std::vector<std::string>&) {
  throw Sc5Error("'" + name + "': this build cannot make pictures into 16 colours");
}

}  // namespace yex
