/*
 * Both entry points refuse whatever they are given: each throws Sc5Error naming the picture,
 * without looking at its contents.
 */
#include "host/sc5_file.h"

namespace yex {

std::vector<uint8_t> LoadPictureForIntro(const std::string& path) {
  throw Sc5Error("cannot show '" + path + "': pictures of your own are not supported yet");
}

std::vector<uint8_t> PictureFromSc5Bytes(const std::vector<uint8_t>&, const std::string& name) {
  throw Sc5Error("cannot show '" + name + "': pictures of your own are not supported yet");
}

}  // namespace yex
