// A text screen drawn as a VGA shows it in an 80x25 text mode: 8x16 cells of
// our own bitmap font, the 16 text colours. For hosts that have no terminal
// to write the text to: the window, recordings, the page.
#ifndef YEX_RENDER_TEXTSCREEN_RENDER_H
#define YEX_RENDER_TEXTSCREEN_RENDER_H

#include <cstdint>
#include <vector>

#include "pc/textscreen.h"

namespace yex {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// The glyph of a character: 16 rows, bit 7 the leftmost pixel.
const uint8_t* Glyph(uint8_t ch);

// Fills `argb` with 8 x columns by 16 x rows 0xAARRGGBB pixels; the cursor,
// when shown, is the VGA's underline in the last two rows of its cell.
void RenderTextScreen(const model::TextScreen& screen, bool showCursor, std::vector<uint32_t>& argb, int* width,
                      int* height);

}  // namespace yex

#endif
