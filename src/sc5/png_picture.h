// Pictures of the user's own as indexed PNG files, and the loader behind
// --picture that takes either kind of file.
//
// A PNG picture is palette-based, 256 pixels wide (shown at screen columns
// 25..280, as an SC5 picture is) or 320 (the whole width), 1 to 200 rows
// high (missing rows are empty), and its pixels use the palette indices
// 0..15 only: index 0 is the background that the wave-lines paint, 1 the
// black they do not cross. Its colours are the VGA's: each component an
// 8-bit value round(L x 255 / 63) of a 6-bit level L; a component that is
// not one is taken to the nearest level, and a note says so. The palette's
// first 16 entries (or all of a shorter one) are loaded, colour 15 too.
#ifndef YEX_SC5_PNG_PICTURE_H
#define YEX_SC5_PNG_PICTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "sc5/sc5_png.h"

namespace yex {

inline constexpr int kScreenRows = 200;
// The layout the intro draws (src/picture/picture.h, ScreenPictureData).
inline constexpr size_t kScreenPictureRowBytes = 160;
inline constexpr size_t kScreenPicturePaletteOffset = 32000;
inline constexpr size_t kScreenPictureCountOffset = 32048;
inline constexpr size_t kScreenPictureBytes = 32049;
// Where a 256-pixel picture's column 0 is on the screen.
inline constexpr int kPictureColumn = 25;

// The 8-bit component that shows a 6-bit level, as the recordings write it,
// and the level nearest a component.
constexpr uint8_t ComponentFromLevel6(int level) { return uint8_t((unsigned(level & 63) * 255 + 31) / 63); }
constexpr int NearestLevel6(uint8_t component) { return (component * 63 + 127) / 255; }

// A picture ready for the intro: either the 30,375-byte SC5 layout
// (PictureData) or the screen layout above (ScreenPictureData).
struct UserPicture {
  bool screenLayout = false;
  std::vector<uint8_t> bytes;
  std::vector<std::string> notes;  // what --verbose says
  std::vector<uint8_t> file;       // the file as it was read (LoadUserPicture only), for a copy of it
};

// An indexed PNG as a picture in the screen layout; any bytes at all may be
// given. Throws Sc5Error saying what is wrong; `name` is used in messages.
// With `quantize`, a PNG of any colour type and colours becomes one of 16
// colours of 6-bit levels (sc5/quantize.h); one that is already a picture
// is taken as it is.
UserPicture ScreenPictureFromPngBytes(const std::vector<uint8_t>& png, const std::string& name, bool quantize = false);

// The same from a decoded image of a size a picture can have.
UserPicture ScreenPictureFromImage(const IndexedImage& image, const std::string& name);

// A picture in the screen layout as the indexed PNG of 320 columns that
// gives it back (for a picture made by --quantize, to hand to a reader that
// has no quantizer).
std::vector<uint8_t> PngFromScreenPicture(const UserPicture& picture);

// A file's bytes: a PNG (by its signature) or an SC5 picture (which
// `quantize` leaves as it is); `name` is used in messages. Throws Sc5Error.
UserPicture UserPictureFromBytes(const std::vector<uint8_t>& bytes, const std::string& name, bool quantize = false);

// Reads `path` and takes it as above. Throws Sc5Error.
UserPicture LoadUserPicture(const std::string& path, bool quantize = false);

}  // namespace yex

#endif
