// Filling the art area of the DOS program (src/dos/art_area.h) with a
// picture and an information screen of the user's own.
#ifndef YEX_FRONT_MAKE_DETAIL_ART_AREA_H
#define YEX_FRONT_MAKE_DETAIL_ART_AREA_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "sc5/png_picture.h"

namespace yex {

// A DOS program that has no usable art area: not one this build made.
struct ArtAreaError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where the area starts in the program's file: at its one marker, with a
// header of this layout's version and slots large enough for either
// picture layout and a whole screen. Throws ArtAreaError.
size_t FindArtArea(const std::vector<uint8_t>& exe);

// The program with `picture` (or its own, when null) and `info` (the
// screen in the layout InfoScreenLayout gives, or its own, when null) in
// its area; the rest of the file stays as it is. Throws ArtAreaError.
std::vector<uint8_t> WithArt(std::vector<uint8_t> exe, const UserPicture* picture, const std::vector<uint8_t>* info);

}  // namespace yex

#endif
