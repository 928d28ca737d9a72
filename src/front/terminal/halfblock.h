// The frame as Unicode half-block cells: two pixels to a character cell,
// the upper one in the foreground colour and the lower one in the
// background colour. The picture keeps 4:3 in the middle of the terminal
// (a cell is about twice as tall as it is wide, so a half-block pixel is
// about square); the rest is left in the terminal's own background.
//
// Output is what costs over a network, so a frame sends only the cells that
// changed since the last one, picks among four glyphs the one that needs the
// fewest colour changes, and moves the cursor only over gaps.
#ifndef YEX_FRONT_TERMINAL_HALFBLOCK_H
#define YEX_FRONT_TERMINAL_HALFBLOCK_H

#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace yex::term {

enum class Palette { TrueColor, Cube256 };

// Where the picture lies: `width` x `height` half-block pixels, `left`
// columns from the left edge and `top` rows from the top edge.
struct Layout {
  int columns = 0, rows = 0;
  int width = 0, height = 0;  // in half-block pixels; height is even
  int left = 0, top = 0;      // in cells
};

// The largest 4:3 area that fits in a terminal of that size.
Layout LayoutFor(int columns, int rows);

// The 256-colour palette entry nearest to an RGB colour (6x6x6 cube or the
// grey ramp), and the RGB that entry shows.
int NearestXterm256(uint8_t r, uint8_t g, uint8_t b);
uint32_t Xterm256Rgb(int index);

class HalfBlockRenderer {
 public:
  explicit HalfBlockRenderer(Palette palette) : palette_(palette) {}

  // A new terminal size; the next frame redraws everything.
  void Resize(int columns, int rows);
  // The terminal lost what it showed (it came back from a suspend): the next
  // frame redraws everything.
  void Invalidate() { valid_ = false; }
  const Layout& layout() const { return layout_; }

  // Appends to `out` what brings the terminal from the last frame to this
  // one; nothing when nothing changed.
  void Render(const FrameView& frame, std::string& out);

  // The last frame as half-block pixels, `layout().width` x
  // `layout().height`: 0xRRGGBB, or the palette entry for 256 colours.
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

 private:
  struct Tap {
    int source;
    uint32_t weight;
  };
  void BuildTaps(int from, int to, std::vector<int>& start, std::vector<Tap>& taps);
  void Resample(const FrameView& frame);
  void EmitColours(std::string& out, uint32_t fg, bool setFg, uint32_t bg, bool setBg);

  Palette palette_;
  Layout layout_;
  bool valid_ = false;
  // Per output column / row, the source pixels it covers and their weights.
  std::vector<int> xStart_, yStart_;
  std::vector<Tap> xTaps_, yTaps_;
  uint32_t weightTotal_ = 1;
  std::vector<uint32_t> pixels_;   // this frame, as colour codes
  std::vector<uint32_t> shown_;    // what the terminal shows, two codes a cell
  // The colours the terminal has selected; -1 when unknown.
  int64_t fg_ = -1, bg_ = -1;
  // Where the cursor is; -1 when unknown (after the last column).
  int cursorRow_ = -1, cursorColumn_ = -1;
  // The last frame rendered, to skip one that did not change.
  std::vector<uint8_t> lastFrame_;
};

}  // namespace yex::term

#endif
