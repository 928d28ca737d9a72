// Pictures of any colours made into 16, for --quantize: a photograph, a
// greyscale or truecolour drawing, an indexed PNG of more colours.
//
// What is made, the same on every machine:
// - Pixels that are not fully opaque are composited on black first.
// - libimagequant chooses at most 16 colours, at a fixed speed, without
//   dithering, on one thread (its threads would sum in an order that depends
//   on the machine's cores), posterized to 6-bit levels (for an SC5
//   picture to 4-bit ones, the most it does, whose nearest 3-bit levels are
//   then taken). Colours that become equal are merged, unused ones dropped.
//   A colour given on the target's levels keeps them.
// - Index 0, the background the wave-lines paint, is the colour most used
//   along the picture's border (its first and last rows and columns); index
//   1, the black they stop at, is the darkest of the others. The rest follow
//   in libimagequant's order (the most used first). Ties go to the colour
//   libimagequant put first.
#ifndef YEX_SC5_QUANTIZE_H
#define YEX_SC5_QUANTIZE_H

#include <cstdint>
#include <string>
#include <vector>

#include "sc5/sc5_png.h"

namespace yex {

// What a refusal of a picture's colours adds where this build has
// --quantize (", or give --quantize to have it made into one"), and "" where
// it has not (the web page, Windows), so that no message offers an option
// the program lacks.
extern const char kQuantizeHint[];

// The levels a component can take in the picture made.
enum class ColourLevels { Vga6, Msx3 };

// `image` in at most 16 colours whose components are exact levels; notes
// for --verbose (what was done, the error) are added to `notes`, naming
// `who`. Throws Sc5Error if libimagequant fails.
IndexedImage QuantizeImage(const RgbaImage& image, ColourLevels levels, const std::string& who,
                           std::vector<std::string>& notes);

// yex-sc5 from-png --quantize: a PNG of any colour type and colours as the
// 30,375-byte picture layout (Sc5FromPngBytes), its colours of 3-bit levels.
// An indexed PNG of 16 colours keeps its pixels and takes the nearest levels.
std::vector<uint8_t> QuantizedSc5FromPngBytes(const std::vector<uint8_t>& png, const std::string& name,
                                              std::vector<std::string>& notes);

}  // namespace yex

#endif
