/*
 * Turns the text screen model into an ARGB image, one glyph per cell, coloured by the cell's
 * attribute and with an optional cursor.
 */
#include "host/textscreen_render.h"

#include "host/ansi_text.h"

namespace yex {

// Placeholder until the font is drawn: every glyph a solid block but space.
const uint8_t* Glyph(uint8_t ch) {
  static const uint8_t kBlank[16] = {};
  static const uint8_t kBlock[16] = {0, 0, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0, 0, 0, 0};
  return ch == ' ' ? kBlank : kBlock;
}

void RenderTextScreen(const model::TextScreen& screen, bool showCursor, std::vector<uint32_t>& argb,
                      int* width, int* height) {
  int w = screen.columns * kGlyphWidth;
  int h = screen.rows * kGlyphHeight;
  argb.assign(size_t(w) * h, 0xFF000000u);
  auto pack = [](Rgb c) { return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; };
  for (int row = 0; row < screen.rows; ++row) {
    for (int col = 0; col < screen.columns; ++col) {
      uint8_t attr = screen.AttributeAt(row, col);
      uint32_t fg = pack(TextColorRgb(attr & 15));
      // Only three bits are taken, so attribute bit 7 changes nothing here: 0x1F and 0x9F both
      // give colour 15 on colour 1.
      uint32_t bg = pack(TextColorRgb((attr >> 4) & 7));
      const uint8_t* g = Glyph(screen.CharAt(row, col));
      bool cursorHere = showCursor && row == screen.cursorRow && col == screen.cursorColumn;
      for (int y = 0; y < kGlyphHeight; ++y) {
        uint8_t bits = g[y];
        // The cursor is a bar over the last two glyph rows, in the cell's own foreground colour.
        if (cursorHere && y >= kGlyphHeight - 2) bits = 0xFF;
        uint32_t* out = &argb[size_t(row * kGlyphHeight + y) * w + col * kGlyphWidth];
        // Bit 7 is the leftmost pixel, so 0x7E leaves the first and eighth columns in the
        // background colour.
        for (int x = 0; x < kGlyphWidth; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
  *width = w;
  *height = h;
}

}  // namespace yex
