#include "front/terminal/detail/renderer.h"

#include <algorithm>

namespace yex::term {

namespace {

class BlockRenderer final : public FrameRenderer {
 public:
  BlockRenderer(Palette palette, Glyphs glyphs) : blocks_(palette, glyphs) {}
  void Resize(const TerminalShape& shape) override { blocks_.Resize(shape.columns, shape.rows, shape.cellAspect); }
  void Invalidate() override { blocks_.Invalidate(); }
  void Render(const FrameView& frame, std::string& out) override { blocks_.Render(frame, out); }

 private:
  HalfBlockRenderer blocks_;
};

}  // namespace

std::unique_ptr<FrameRenderer> MakeBlockRenderer(Palette palette, Glyphs glyphs) {
  return std::make_unique<BlockRenderer>(palette, glyphs);
}

void PixelRenderer::Resize(const TerminalShape& shape) {
  PixelArea area{shape.columns, shape.rows, fallback_.width, fallback_.height};
  // The size the terminal reports now is the truth; the window may be a
  // few pixels larger than its cells (xterm's border), hence the floor.
  if (shape.xpixel >= shape.columns && shape.ypixel >= shape.rows && shape.xpixel > 0 && shape.ypixel > 0) {
    area.cellWidth = shape.xpixel / shape.columns;
    area.cellHeight = shape.ypixel / shape.rows;
  }
  int width = 0, height = 0;
  if (area.cellWidth > 0 && area.cellHeight > 0) Usable(area, &width, &height);
  layout_ = PixelLayoutFor(area, width, height, maxWidth_, maxHeight_);
  scaler_.Resize(layout_.width, layout_.height);
  valid_ = false;
}

void PixelRenderer::Usable(const PixelArea& area, int* width, int* height) const {
  *width = area.width();
  *height = area.height();
}

void PixelRenderer::Undo() {
  shown_ = before_;
  valid_ = validBefore_;
}

void PixelRenderer::Render(const FrameView& frame, std::string& out) {
  if (layout_.empty()) return;
  before_ = shown_;
  validBefore_ = valid_;
  const bool whole = !valid_;
  if (whole) {
    // Black where the picture is not, as the monitor's border was.
    out += "\x1b[0;40m\x1b[2J";
    shown_.Forget();
    valid_ = true;
  }
  if (!shown_.Update(frame, changed_)) return;
  Encode(frame, changed_, whole, out);
}

}  // namespace yex::term
