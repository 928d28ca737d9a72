// From what the adapter holds to what a screen shows: 6-bit levels to 8-bit
// ones, and 64,000 palette indices to 32-bit pixels. Every host presents
// through these, so that a window, a terminal, a recording and a page show
// the same colours.
#ifndef YEX_RENDER_PRESENT_H
#define YEX_RENDER_PRESENT_H

#include <cstdint>
#include <vector>

#include "pc/machine.h"

namespace yex {

// round(level x 255 / 63): 0 gives 0, 63 gives 255. 21 is odd, so no level
// falls on a half.
constexpr uint8_t Level8(uint8_t level6) { return uint8_t((unsigned(level6 & 63) * 255 + 31) / 63); }

// The colour table as 0xAARRGGBB pixels (alpha 255); black while blanked.
void PaletteToArgb(const FrameView& frame, uint32_t argb[256]);

// The frame as 320x200 0xAARRGGBB pixels; black while blanked. Through the
// widest path this processor has (ChosenPresentPath).
void PresentFrame(const FrameView& frame, uint32_t* argb);

// The ways of looking the indices up, chosen at run time by what the
// processor has; each gives the same bytes.
enum class PresentPath : uint8_t { Plain, Avx2, Avx512Vbmi };
const char* PresentPathName(PresentPath path);
// The paths this processor can take, plain first, the widest last.
std::vector<PresentPath> PresentPaths();
PresentPath ChosenPresentPath();
// PresentFrame by the given path (plain where the processor lacks it).
void PresentFrameWith(PresentPath path, const FrameView& frame, uint32_t* argb);

}  // namespace yex

#endif
