// How a frame reaches the terminal: half blocks, sixel images, or images
// of the kitty graphics protocol. Each keeps what the terminal shows and
// sends only what brings it to the next frame.
#ifndef YEX_FRONT_TERMINAL_DETAIL_RENDERER_H
#define YEX_FRONT_TERMINAL_DETAIL_RENDERER_H

#include <array>
#include <memory>
#include <string>

#include "front/terminal/detail/halfblock.h"
#include "front/terminal/detail/pixels.h"
#include "front/terminal/detail/tty.h"
#include "pc/machine.h"

namespace yex::term {

class FrameRenderer {
 public:
  virtual ~FrameRenderer() = default;
  // The terminal's size now; the next frame is drawn whole.
  virtual void Resize(const TerminalShape& shape) = 0;
  // The terminal lost what it showed: the next frame is drawn whole.
  virtual void Invalidate() = 0;
  // Appends to `out` what brings the terminal from what it shows to
  // `frame`; nothing when nothing changed.
  virtual void Render(const FrameView& frame, std::string& out) = 0;
  // The last Render's output was not sent: back to what the terminal
  // showed before it.
  virtual void Undo() {}
};

std::unique_ptr<FrameRenderer> MakeBlockRenderer(Palette palette, Glyphs glyphs);

// A cell's size in pixels where the terminal does not report it with its
// size (TIOCGWINSZ), from what it answered when asked; 0 when unknown.
struct CellSize {
  int width = 0, height = 0;
};

// What the pixel renderers share: the layout for the terminal's size, the
// screen cleared to black when the frame is drawn whole, and the source
// pixels whose colour changed.
class PixelRenderer : public FrameRenderer {
 public:
  // `fallback`: the cell's size where the terminal does not report its
  // pixels; images of at most `maxWidth` x `maxHeight` (0: any size).
  explicit PixelRenderer(CellSize fallback, int maxWidth = 0, int maxHeight = 0)
      : fallback_(fallback), maxWidth_(maxWidth), maxHeight_(maxHeight) {}

  void Resize(const TerminalShape& shape) override;
  void Invalidate() override { valid_ = false; }
  void Render(const FrameView& frame, std::string& out) override;
  void Undo() override;
  const PixelLayout& layout() const { return layout_; }

 protected:
  // The pixels of the text area the picture may take (sixel keeps off the
  // last row, where an image would scroll the screen).
  virtual void Usable(const PixelArea& area, int* width, int* height) const;
  // Appends what draws the changed pixels; `whole` after the screen was
  // cleared (every pixel changed).
  virtual void Encode(const FrameView& frame, const Changes& changed, bool whole, std::string& out) = 0;
  const Scaler& scaler() const { return scaler_; }

 private:
  CellSize fallback_;
  int maxWidth_, maxHeight_;
  PixelLayout layout_;
  Scaler scaler_;
  ShownColours shown_, before_;  // what the terminal shows, and before the last Render
  Changes changed_{};
  bool valid_ = false, validBefore_ = false;
};

}  // namespace yex::term

#endif
