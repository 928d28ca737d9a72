// The frame as sixel images (DEC's VT340 graphics, taken by xterm, mlterm,
// foot, WezTerm, Konsole, Windows Terminal, iTerm2): at the terminal's own
// pixels. In the transparent form, every image is transparent where it
// draws nothing, so that a frame sends one image of only the six-row bands
// that changed, each band from its first changed column to its last. A
// terminal that paints what is left out with the background (mlterm,
// Konsole) gets the opaque form instead: an image of whole cells for each
// cluster of changes in a block of text rows, every pixel of it drawn with
// its real colour (black off the picture). The colour registers are the frame's
// colours, defined in each image, which terminals keep private to it where
// they can: the terminal's own palette is left alone.
#ifndef YEX_FRONT_TERMINAL_DETAIL_SIXEL_H
#define YEX_FRONT_TERMINAL_DETAIL_SIXEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "front/terminal/detail/renderer.h"

namespace yex::term {

// The sixel percentage (0..100) for an 8-bit level: the one whose level
// (percent x 255 / 100) is nearest.
int SixelPercent(uint8_t level8);

// Sent on entering the graphics screen and before leaving it: each image's
// colour registers its own (xterm's mode 1070), and the mode as it was.
inline constexpr char kSixelEnter[] = "\x1b[?1070s\x1b[?1070h";
inline constexpr char kSixelLeave[] = "\x1b[?1070r";

class SixelRenderer final : public PixelRenderer {
 public:
  using PixelRenderer::PixelRenderer;
  // Every pixel of each image drawn (for a terminal that does not keep
  // transparency), or only those that changed.
  void SetOpaque(bool opaque) { opaque_ = opaque; }

 protected:
  void Usable(const PixelArea& area, int* width, int* height) const override;
  void Encode(const FrameView& frame, const Changes& changed, bool whole, std::string& out) override;

 private:
  int RegisterFor(uint8_t index);
  // The changed columns of the picture's rows [top, top + 6), in its own
  // pixels, into band_; false when there are none.
  bool BandSpans(const Changes& changed, int top);
  // Rows at `rowsEnd` and below are left out; with `opaque`, the columns
  // and rows off the picture are drawn black.
  void EncodeBand(const FrameView& frame, int top, int originX, int rowsEnd, bool opaque, std::string& body);
  void EncodeTransparent(const FrameView& frame, const Changes& changed, std::string& out);
  void EncodeOpaque(const Changes& changed, const FrameView& frame, std::string& out);
  // An image whose top-left corner is the cell at (row, column) of the
  // text area, `width` x `height` pixels, of the bands in `body`.
  void Image(int row, int column, int width, int height, const std::string& body, std::string& out);
  // A new image: no register defined yet.
  void NewImage();
  int BlackRegister();

  uint32_t rgb_[256] = {};
  // Per frame: the register each palette index is drawn with (-1: none
  // yet), and each register's colour.
  int registerOf_[256] = {};
  std::vector<uint32_t> registers_;
  int current_ = -1;  // the register selected
  int black_ = -1;    // the register of black, off the picture
  bool opaque_ = false;
  // Per band and column: how many colours it has, and for each pass the
  // register and the sixel's rows.
  std::vector<uint8_t> count_, passReg_, passBits_;
  std::vector<Span> band_;      // the changed columns of a band
  std::vector<Span> rowSpans_;  // the opaque form's changes in a text row
  std::string body_;
  // The text area's width and rows but the last, as Usable last saw them.
  mutable int cellsWidth_ = 0, cellsRows_ = 0;
};

}  // namespace yex::term

#endif
