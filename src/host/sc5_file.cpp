#include "host/sc5_file.h"

namespace yex {

std::vector<uint8_t> LoadPictureForIntro(const std::string& path) {
  throw Sc5Error("cannot show '" + path + "': pictures of your own are not supported yet");
}

}  // namespace yex
