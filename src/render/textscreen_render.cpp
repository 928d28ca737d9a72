/*
 * Turns a text screen into pixels cell by cell: the character picks a 16-byte glyph, the attribute
 * picks two colours, and set bits take the foreground. The glyphs are parsed from text art once,
 * on the first call that needs one, and shared from then on. The pixel vector is resized on every
 * call, so a caller can reuse one for screens of different sizes.
 */
#include "render/textscreen_render.h"

#include <array>
#include <cctype>
#include <string>
#include <cstdlib>
#include <cstring>

#include "render/ansi_text.h"

namespace yex {

namespace {

constexpr const char* kFontArt =
#include "render/font8x16.inc"
    ;

using GlyphRows = std::array<uint8_t, kGlyphHeight>;

// Characters the font does not draw show as a hollow box, as a missing glyph
// does; 0 and 255 are blank, as on the PC.
constexpr GlyphRows kMissing = {0, 0, 0xFE, 0x82, 0x82, 0x82, 0x82, 0x82, 0x82, 0x82, 0x82, 0xFE, 0, 0, 0, 0};

struct Font {
  std::array<GlyphRows, 256> glyphs{};

  Font() {
    for (int c = 1; c < 255; ++c) glyphs[c] = kMissing;
    glyphs[0] = glyphs[' '] = glyphs[255] = GlyphRows{};
    const char* p = kFontArt;
    int ch = -1, row = 0;
    while (*p != '\0') {
      const char* end = std::strchr(p, '\n');
      if (end == nullptr) end = p + std::strlen(p);
      size_t len = size_t(end - p);
      if (len >= 2 && p[0] == '=') {
        // A header is = and the character, or =x and two hex digits, then an optional first row:
        // "=x41 2" starts glyph 41h at row 2, while "=x" without two hex digits means the letter
        // x.
        bool hex = len >= 4 && p[1] == 'x' && std::isxdigit(uint8_t(p[2])) && std::isxdigit(uint8_t(p[3]));
        ch = hex ? int(std::strtol(std::string(p + 2, 2).c_str(), nullptr, 16)) : uint8_t(p[1]);
        row = std::atoi(p + (hex ? 4 : 2));
        // Drops the hollow box, so that rows the art leaves out stay blank.
        glyphs[ch] = GlyphRows{};
      } else if (ch >= 0 && len == 8 && row < kGlyphHeight) {
        uint8_t bits = 0;
        for (int x = 0; x < 8; ++x) {
          // The leftmost character is bit 7: "..##...." gives 30h.
          if (p[x] == '#') bits = uint8_t(bits | (0x80 >> x));
        }
        glyphs[ch][row++] = bits;
      }
      // A last line without a newline stops at the terminator instead of stepping past it.
      p = *end == '\0' ? end : end + 1;
    }
  }
};

const Font& TheFont() {
  static const Font font;
  return font;
}

}  // namespace

const uint8_t* Glyph(uint8_t ch) { return TheFont().glyphs[ch].data(); }

void RenderTextScreen(const model::TextScreen& screen, bool showCursor, std::vector<uint32_t>& argb, int* width,
                      int* height) {
  int w = screen.columns * kGlyphWidth;
  int h = screen.rows * kGlyphHeight;
  argb.assign(size_t(w) * h, 0xFF000000u);
  auto pack = [](Rgb c) { return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; };
  for (int row = 0; row < screen.rows; ++row) {
    for (int col = 0; col < screen.columns; ++col) {
      uint8_t attr = screen.AttributeAt(row, col);
      uint32_t fg = pack(TextColorRgb(attr & 15));
      // Attribute 9Fh gives background 9 with bright backgrounds and 1 without; blinking is not
      // drawn.
      uint32_t bg = pack(TextColorRgb((attr >> 4) & (screen.brightBackgrounds ? 15 : 7)));
      const uint8_t* g = Glyph(screen.CharAt(row, col));
      bool cursorHere = showCursor && row == screen.cursorRow && col == screen.cursorColumn;
      for (int y = 0; y < kGlyphHeight; ++y) {
        uint8_t bits = g[y];
        // The VGA's cursor: an underline on rows 14 and 15 of the cell, in
        // the cell's foreground colour.
        if (cursorHere && y >= kGlyphHeight - 2) bits = 0xFF;
        uint32_t* out = &argb[size_t(row * kGlyphHeight + y) * w + col * kGlyphWidth];
        for (int x = 0; x < kGlyphWidth; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
  *width = w;
  *height = h;
}

}  // namespace yex
