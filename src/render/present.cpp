#include "render/present.h"

namespace yex {

void PaletteToArgb(const FrameView& frame, uint32_t argb[256]) {
  for (int i = 0; i < 256; ++i) {
    if (frame.blanked) {
      argb[i] = 0xFF000000u;
      continue;
    }
    const uint8_t* c = frame.palette + 3 * i;
    argb[i] = 0xFF000000u | uint32_t(Level8(c[0])) << 16 | uint32_t(Level8(c[1])) << 8 | Level8(c[2]);
  }
}

namespace {

// The output never overlaps the frame or the table; saying so lets the
// compiler keep the loop to one load, one lookup and one store a pixel.
void Expand(const uint8_t* __restrict pixels, const uint32_t* __restrict lut, uint32_t* __restrict argb) {
  for (int i = 0; i < kFrameBytes; ++i) argb[i] = lut[pixels[i]];
}

}  // namespace

void PresentFrame(const FrameView& frame, uint32_t* argb) {
  uint32_t lut[256];
  PaletteToArgb(frame, lut);
  Expand(frame.pixels, lut, argb);
}

}  // namespace yex
