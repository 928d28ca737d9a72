// The board's logo, drawn by a program: each letter is a polygon, cut into
// bevel facets (lit from the upper left) around a face with a chrome ramp,
// outlined and shadowed in colour 1. The result is the built-in picture as a
// 256x212 indexed image in its 16 colours.
#ifndef YEX_TOOLS_LOGO_LOGO_H
#define YEX_TOOLS_LOGO_LOGO_H

#include "sc5/sc5_png.h"

namespace yex {

IndexedImage DrawLogo();

}  // namespace yex

#endif
