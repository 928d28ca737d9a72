#include "effects/trail.h"

#include "runtime/realmath.h"
#include "runtime/runtime.h"
#include "vga/buffers.h"
#include "vga/palette.h"

int16_t ModulationAngle = 0;
int16_t PathAngle = 0;
int16_t AmplitudeShift = 0;
int16_t BlockX = 0;
int16_t BlockY = 0;

// Black up to blue, blue up to white, white down to blue, blue down to black:
// neighbouring ramps meet on equal colours, so 255 wrapping to 0 is unseen.
void LoadGradientPalette() {
  ModulationAngle = 0;
  PathAngle = 0;
  for (uint16_t i = 0; i < 64; ++i) SetColor((uint8_t)i, 0, 0, (uint8_t)i);
  for (uint16_t i = 0; i < 64; ++i) SetColor((uint8_t)(64 + i), (uint8_t)i, (uint8_t)i, 63);
  for (uint16_t i = 0; i < 64; ++i) SetColor((uint8_t)(128 + i), (uint8_t)(63 - i), (uint8_t)(63 - i), 63);
  for (uint16_t i = 0; i < 64; ++i) SetColor((uint8_t)(192 + i), 0, 0, (uint8_t)(63 - i));
}

void AdvanceTrailPath() {
  ModulationAngle = (int16_t)(ModulationAngle + 2);
  PathAngle = (int16_t)(PathAngle + 4);
  if (PathAngle > 29999) PathAngle = 0;
  if (ModulationAngle > 29999) ModulationAngle = 0;
  AmplitudeShift = RoundReal(3.0 * RealSin((double)ModulationAngle / 175.0));
  BlockX = RoundReal(RealSin((double)PathAngle / 35.0) * (double)(140 - AmplitudeShift) + 148.0);
  BlockY = RoundReal(RealCos((double)PathAngle / 46.0) * (double)(89 + AmplitudeShift) + 88.0);
}

// Rows above and below the screen fall outside the frame; their increments
// are dropped.
static inline void IncrementPixel(int16_t x, int16_t y, ScreenBuffer display) {
  PutPixel(x, y, (uint8_t)(GetPixel(x, y, display) + 1), display);
}

// The four tiles of the block whose corner is (x, y), a column and a row at
// a time; the columns x + 12..15 lie in two tiles and gain 2.
static inline void IncrementBlockAt(int16_t x, int16_t y, ScreenBuffer display) {
  for (int16_t c = 0; c < 16; ++c) {
    for (int16_t r = 0; r < 12; ++r) {
      IncrementPixel((int16_t)(x + c), (int16_t)(y + r), display);
      IncrementPixel((int16_t)(x + c), (int16_t)(y + r + 12), display);
      IncrementPixel((int16_t)(x + c + 12), (int16_t)(y + r + 12), display);
      IncrementPixel((int16_t)(x + c + 12), (int16_t)(y + r), display);
    }
  }
}

// The block's place and the display are read once: a byte written could
// otherwise be any of them, and each would be read again after every
// increment. Where the block lies wholly on the screen, no address wraps and
// every point passes its test, so the same points are taken from the block's
// corner: each is then a fixed distance from it, which lets the compiler
// add to several neighbours at once.
static inline void IncrementBlockByPoints() {
  ScreenBuffer display = DisplayMemory;
  int16_t x = BlockX, y = BlockY;
  if (x >= 0 && x <= (int16_t)(ScreenWidth - 28) && y >= 0 && y <= (int16_t)(ScreenHeight - 24)) {
    IncrementBlockAt(0, 0, display + PixelAddress(x, y));
  } else {
    IncrementBlockAt(x, y, display);
  }
}

#if defined(YEX_FREESTANDING)

void IncrementTrailBlock() { IncrementBlockByPoints(); }

#else

void IncrementTrailBlockByPoints() { IncrementBlockByPoints(); }

// Elsewhere the block is 24 rows of 28 bytes, the middle four of each
// gaining 2: two 16-byte adds a row, both read before either is written, the
// second's first four bytes written over the first's with the same sums.
// Where the block lies across the screen's width, a row above the top (to
// row -4) or below the bottom (to row 203) falls wholly past the 64,000
// bytes without wrapping round, and changes nothing: only the rows on the
// screen are added to. The path keeps the block there; anywhere else it
// goes point by point.
typedef uint8_t SixteenBytes __attribute__((vector_size(16)));

void IncrementTrailBlock() {
  int16_t x = BlockX, y = BlockY;
  if (x < 0 || x > (int16_t)(ScreenWidth - 28) || y < -4 || y > (int16_t)(ScreenHeight - 20)) {
    IncrementBlockByPoints();
    return;
  }
  const SixteenBytes left = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2};
  const SixteenBytes right = {2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int16_t top = y < 0 ? (int16_t)-y : 0;
  int16_t bottom = y > (int16_t)(ScreenHeight - 24) ? (int16_t)(ScreenHeight - y) : 24;
  uint8_t* row = DisplayMemory + PixelAddress(x, (int16_t)(y + top));
  for (int16_t r = top; r < bottom; ++r, row += ScreenWidth) {
    SixteenBytes a, b;
    __builtin_memcpy(&a, row, 16);
    __builtin_memcpy(&b, row + 12, 16);
    a += left;
    b += right;
    __builtin_memcpy(row, &a, 16);
    __builtin_memcpy(row + 12, &b, 16);
  }
}

#endif

void TrailFrame() {
  AdvanceTrailPath();
  DelayMs(2);
  IncrementTrailBlock();
}
