// Where the picture goes in a window: shown at 4:3 as a VGA monitor showed
// mode 13h's 320x200 and the text mode's 640x400 (each pixel 1 wide, 1.2
// high), centred, black around it.
#ifndef YEX_FRONT_WINDOW_GEOMETRY_H
#define YEX_FRONT_WINDOW_GEOMETRY_H

#include <cstdint>
#include <vector>

namespace yex::sdl {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Rows of screen pixels for each picture row when a picture pixel is n
// screen pixels wide: round(1.2 n).
constexpr int IntegerRowHeight(int n) { return (12 * n + 5) / 10; }

// What is shown, in its own pixels: the graphics screen, or the text mode
// (80x25 characters of 8x16, twice as fine), both filling a 4:3 monitor.
struct Source {
  int w = 320, h = 200;
};
constexpr Source kGraphicsScreen{320, 200};

// The window's size for `scale` (4 gives 1280x960 for the graphics screen;
// with integer scaling each pixel is scale by IntegerRowHeight(scale)).
Rect WindowSizeFor(int scale, bool integerScaling, Source source = kGraphicsScreen);

// The largest 4:3 rectangle in an output of w x h pixels; with integer
// scaling the largest whole multiple of `source` that fits (pixel-exact),
// or the 4:3 fit when not even 1x fits.
Rect FitPicture(int w, int h, bool integerScaling, Source source = kGraphicsScreen);

// `r` at least w x h, grown about its centre.
Rect Grown(Rect r, int w, int h);

// `r` moved to lie within `area` as far as it can (its top-left corner
// inside when it is larger).
Rect KeptWithin(Rect r, Rect area);

// Nearest-neighbour scaling of an image to dw x dh.
void ScaleNearest(const uint32_t* src, int sw, int sh, std::vector<uint32_t>& dst, int dw, int dh);

}  // namespace yex::sdl

#endif
