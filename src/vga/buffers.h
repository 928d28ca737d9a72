// Screen buffers: the visible frame and three off-screen images of 320x200
// palette indices, with whole-image clears and copies and single pixels.
#ifndef YEX_VGA_BUFFERS_H
#define YEX_VGA_BUFFERS_H

#include <stdint.h>

// A reference to the first of a buffer's 64,000 bytes, row-major, 320 a row.
typedef uint8_t* ScreenBuffer;

const uint16_t ScreenWidth = 320;
const uint16_t ScreenHeight = 200;
const uint16_t ScreenBytes = 64000;

extern ScreenBuffer DisplayMemory;
extern ScreenBuffer Offscreen1, Offscreen2, Offscreen3;

void SetGraphicsMode();
void AllocateOffscreenBuffers();
void ClearBuffer(ScreenBuffer buffer);
void ShowOffscreen1();
void CopyScreen(ScreenBuffer source, ScreenBuffer destination);

// y * 320 + x in 16-bit arithmetic, as two shifts and an add: coordinates
// past an edge reach the neighbouring row, and nothing is clipped.
inline uint16_t PixelAddress(int16_t x, int16_t y) {
  uint16_t row = (uint16_t)y;
  return (uint16_t)((uint16_t)(row << 8) + (uint16_t)(row << 6) + (uint16_t)x);
}

// An address past the 64,000 bytes (only row -1 produces one) is outside the
// buffer: a write there is dropped and a read gives 0. Marked as the rare
// case, so that the compiler lays the points one after another and only an
// address outside jumps.
inline void PutPixel(int16_t x, int16_t y, uint8_t colour, ScreenBuffer buffer) {
  uint16_t a = PixelAddress(x, y);
  if (a < ScreenBytes) [[likely]]
    buffer[a] = colour;
}

inline uint8_t GetPixel(int16_t x, int16_t y, ScreenBuffer buffer) {
  uint16_t a = PixelAddress(x, y);
  if (a < ScreenBytes) [[likely]]
    return buffer[a];
  return 0;
}

#endif
