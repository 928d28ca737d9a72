// What the terminals that draw real pixels (sixel, the kitty graphics
// protocol) have in common: where the frame lies on the terminal, each
// terminal pixel's source pixel (nearest neighbour), and which source pixels
// show a colour other than the one the terminal shows now.
#ifndef YEX_FRONT_TERMINAL_DETAIL_PIXELS_H
#define YEX_FRONT_TERMINAL_DETAIL_PIXELS_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/ansi_text.h"
#include "pc/machine.h"

namespace yex::term {

inline constexpr int kSourceWidth = 320;
inline constexpr int kSourceHeight = 200;

// The terminal's text area: its cells and their size in pixels.
struct PixelArea {
  int columns = 0, rows = 0;
  int cellWidth = 0, cellHeight = 0;
  int width() const { return columns * cellWidth; }
  int height() const { return rows * cellHeight; }
};

// Where the frame lies: `width` x `height` pixels whose top-left corner is
// `left`, `top` pixels from the text area's.
struct PixelLayout {
  int width = 0, height = 0;
  int left = 0, top = 0;
  int cellWidth = 1, cellHeight = 1;
  bool empty() const { return width <= 0 || height <= 0; }
};

// The largest 4:3 picture (each source pixel 1.2 times as tall as wide)
// within `usableWidth` x `usableHeight` pixels of the area and within
// `maxWidth` x `maxHeight` (0: no limit), centred in the usable part.
PixelLayout PixelLayoutFor(const PixelArea& area, int usableWidth, int usableHeight, int maxWidth = 0,
                           int maxHeight = 0);

// Nearest neighbour: the source pixel under each terminal pixel's centre,
// and back, the first terminal pixel of each source pixel.
class Scaler {
 public:
  void Resize(int width, int height);
  int width() const { return int(sourceX_.size()); }
  int height() const { return int(sourceY_.size()); }
  int SourceX(int x) const { return sourceX_[size_t(x)]; }
  int SourceY(int y) const { return sourceY_[size_t(y)]; }
  // The first terminal column (row) whose source column (row) is `sx`
  // (`sy`) or later; the width (height) for the end.
  int FirstX(int sx) const { return firstX_[size_t(sx)]; }
  int FirstY(int sy) const { return firstY_[size_t(sy)]; }

 private:
  static void Build(int to, int from, std::vector<int>& source, std::vector<int>& first);
  std::vector<int> sourceX_, sourceY_, firstX_, firstY_;
};

// Columns [first, last) of one source row; empty when first >= last.
struct Span {
  int first = 0, last = 0;
  bool empty() const { return first >= last; }
};

// For each source row, the runs of columns that changed, left to right.
// Two runs closer than kJoinColumns are one: redrawing a few pixels that
// did not change costs less than a new run does.
using Changes = std::array<std::vector<Span>, kSourceHeight>;
inline constexpr int kJoinColumns = 8;

// The frame's colours as 0xRRGGBB, the same for every front end; black
// while blanked.
void FrameColours(const FrameView& frame, uint32_t rgb[256]);

// The colour of each source pixel as the terminal shows it, and what a new
// frame changes of it.
class ShownColours {
 public:
  // Nothing known: the next frame changes every pixel.
  void Forget();
  // The colours of `frame` as now shown, and the pixels whose colour
  // changed. False when nothing changed.
  bool Update(const FrameView& frame, Changes& changed);

 private:
  static constexpr uint32_t kUnknown = 0xFFFFFFFFu;  // no colour is this
  std::vector<uint32_t> shown_ = std::vector<uint32_t>(size_t(kSourceWidth) * kSourceHeight, kUnknown);
};

}  // namespace yex::term

#endif
