// The frame as coloured character cells: two pixels to a cell with Unicode
// half blocks (the upper one in the foreground colour, the lower one in the
// background colour), or one pixel to a cell, a space in its background
// colour, where the terminal cannot show UTF-8. The picture keeps 4:3 in
// the middle of the terminal for the shape its cells have; the rest of the
// terminal is black, as the monitor's border was.
//
// Output is what costs over a network, so a frame sends only the cells that
// changed since the last one, picks among the glyphs the one that needs the
// fewest colour changes, and moves the cursor only over gaps. A cell of one
// colour is always a space in that colour: a full block in a font that
// antialiases shows the background at its edges.
#ifndef YEX_FRONT_TERMINAL_DETAIL_HALFBLOCK_H
#define YEX_FRONT_TERMINAL_DETAIL_HALFBLOCK_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "front/terminal/detail/tty.h"
#include "pc/machine.h"

namespace yex::term {

enum class Palette { TrueColor, Cube256 };

// Two pixels to a cell, or one.
enum class Glyphs { HalfBlocks, Spaces };

// Where the picture lies: `width` x `height` pixels, `left` columns from the
// left edge and `top` rows from the top edge.
struct Layout {
  int columns = 0, rows = 0;
  int pixelsPerCell = 2;      // one above the other
  int width = 0, height = 0;  // in pixels; height a multiple of pixelsPerCell
  int left = 0, top = 0;      // in cells
  int cellRows() const { return height / pixelsPerCell; }
};

// The largest 4:3 area that fits in a terminal of that size whose cells are
// `cellAspect` times as tall as they are wide.
Layout LayoutFor(int columns, int rows, Glyphs glyphs = Glyphs::HalfBlocks, double cellAspect = kUsualCellAspect);

// The 256-colour palette entry nearest to an RGB colour (6x6x6 cube or the
// grey ramp), and the RGB that entry shows.
int NearestXterm256(uint8_t r, uint8_t g, uint8_t b);
uint32_t Xterm256Rgb(int index);

class HalfBlockRenderer {
 public:
  explicit HalfBlockRenderer(Palette palette, Glyphs glyphs = Glyphs::HalfBlocks)
      : palette_(palette), glyphs_(glyphs) {}

  // A new terminal size, or cell shape; the next frame redraws everything.
  void Resize(int columns, int rows, double cellAspect = kUsualCellAspect);
  // The terminal lost what it showed (it came back from a suspend): the next
  // frame redraws everything.
  void Invalidate() { valid_ = false; }
  const Layout& layout() const { return layout_; }

  // Appends to `out` what brings the terminal from the last frame to this
  // one; nothing when nothing changed.
  void Render(const FrameView& frame, std::string& out);
  // The same for a frame already at the layout's size, as Pixels() gives
  // one: what a frame costs apart from scaling it. The pixels are encoded
  // where they lie, not copied, and left as they were.
  void RenderPixels(std::vector<uint32_t>& pixels, std::string& out);

  // The last frame as pixels, `layout().width` x `layout().height`:
  // 0xRRGGBB, or the palette entry for 256 colours.
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

 private:
  struct Tap {
    int source;
    uint32_t weight;
  };
  void BuildTaps(int from, int to, std::vector<int>& start, std::vector<Tap>& taps);
  void BuildColumnMap();
  void Resample(const FrameView& frame);
  void SumColumns(int y);
  void SumRow(uint32_t* out) const;
  void ResampleChanged(const FrameView& frame);
  uint32_t PixelAt(const uint8_t* frame, const uint64_t spread[256], int x, int y) const;
  uint32_t Code(uint32_t red, uint32_t green, uint32_t blue) const;
  void Encode(std::string& out);
  void EmitColours(std::string& out, uint32_t fg, bool setFg, uint32_t bg, bool setBg);
  bool SameColoursAsLast(const FrameView& frame) const;
  void Keep(const FrameView& frame);
  uint32_t Black() const;
  void ClearToBlack(std::string& out);
  void MoveTo(std::string& out, int row, int column);
  void MoveToCell(std::string& out, int cell);
  // The colours of a cell's upper and lower half in this frame.
  std::pair<uint32_t, uint32_t> CellPixels(int cell) const;
  void WriteCell(std::string& out, uint32_t top, uint32_t bottom);
  bool FreeToRewrite(int cell) const;

  Palette palette_;
  Glyphs glyphs_;
  Layout layout_;
  bool valid_ = false;
  // Per output column / row, the source pixels it covers and their weights.
  std::vector<int> xStart_, yStart_;
  std::vector<Tap> xTaps_, yTaps_;
  uint32_t weightTotal_ = 1;
  // The column taps again, the same number for every column (the missing
  // ones of weight 0), and the division by weightTotal_ as a multiply and a
  // shift.
  int columnTaps_ = 1;
  std::vector<uint16_t> columnSource_;
  std::vector<uint32_t> columnWeight_;
  uint64_t divideBy_ = 1;
  // The frame as pixels, and the source columns summed down over one output
  // row: a 16-bit sum for each byte of each pixel.
  std::vector<uint32_t> argb_;
  std::vector<uint16_t> columns_;
  // For each output column, the first source column under it and how many.
  std::vector<uint16_t> spanStart_, spanLength_;
  std::vector<uint64_t> spanMask_;  // the span's bytes of a word read from its start
  // Where the source rows under one output row differ from the last frame
  // (not 0), with room for a word's read past the end.
  std::vector<uint8_t> differ_;
  std::vector<uint32_t> pixels_;  // this frame, as colour codes
  std::vector<uint32_t> shown_;   // what the terminal shows, two codes a cell
  // The colours the terminal has selected; -1 when unknown.
  int64_t fg_ = -1, bg_ = -1;
  // Where the cursor is; -1 when unknown (after the last column).
  int cursorRow_ = -1, cursorColumn_ = -1;
  // The last frame rendered, to skip one that did not change and to scale
  // again only what changed; whether pixels_ are that frame scaled.
  std::vector<uint8_t> lastFrame_;
  bool scaled_ = false;
};

}  // namespace yex::term

#endif
