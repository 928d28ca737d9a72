#include "vga/lines.h"

int16_t Sign(double v) {
  if (v > 0) return 1;
  if (v < 0) return -1;
  return 0;
}

// A run is painted a machine word at a time: the bytes of a word that hold
// 0 take the colour, the others keep theirs. Painting a byte twice is the
// same as painting it once, so the last word of a run may overlap the one
// before it, and no run ends in single bytes unless it is shorter than 4.
typedef unsigned long RunWord;

template <typename Word>
static inline void PaintWord(uint8_t* bytes, uint8_t colour) {
  const Word ones = (Word)~(Word)0 / 255;  // 01h in every byte
  const Word lows = ones * 0x7F;           // 7Fh in every byte
  Word w;
  __builtin_memcpy(&w, bytes, sizeof w);
  Word zeros = ~(((w & lows) + lows) | w | lows);  // 80h in every byte that holds 0
  w |= (zeros >> 7) * colour;
  __builtin_memcpy(bytes, &w, sizeof w);
}

// Paints the addresses from..from+count-1 (modulo 65,536) that lie in the
// buffer and hold index 0.
static void PaintRun(uint16_t from, int32_t count, uint8_t colour, ScreenBuffer target) {
  const int32_t wide = (int32_t)sizeof(RunWord);
  while (count > 0) {
    int32_t piece = 65536 - (int32_t)from;  // up to the wrap
    if (piece > count) piece = count;
    int32_t end = (int32_t)from + piece;
    if (end > ScreenBytes) end = ScreenBytes;
    int32_t i = from;
    if (end - i >= wide) {
      for (; i + wide <= end; i += wide) PaintWord<RunWord>(target + i, colour);
      if (i < end) PaintWord<RunWord>(target + end - wide, colour);
    } else if (end - i >= 4) {
      PaintWord<uint32_t>(target + i, colour);
      PaintWord<uint32_t>(target + end - 4, colour);
    } else {
      for (; i < end; ++i) {
        uint8_t held = target[i];
        target[i] = held == 0 ? colour : held;
      }
    }
    count -= piece;
    from = 0;
  }
}

// Bresenham with the error term starting at half the major length. Every
// working value is a whole number below 65,536, so integers give exactly the
// pixels that real arithmetic gives.
//
// A point is painted where the buffer held index 0 before the call, and a
// second visit to an address changes nothing, so the order in which the
// points are painted does not matter. The point is followed by its address
// alone: y * 320 + x is linear modulo 65,536, so a move adds a fixed amount
// to it, the address PixelAddress would give; an address past the buffer is
// skipped, as GetPixel and PutPixel would skip it. A flat line (x the major
// axis, runs of four points or more) is painted as its horizontal runs, each
// ended by a diagonal move; any other line point by point, without a branch
// on the pixel, which behind a picture is taken at random.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, ScreenBuffer target) {
  int16_t dx = (int16_t)(x2 - x1);
  int16_t dy = (int16_t)(y2 - y1);
  int16_t sx = Sign((double)dx);
  int16_t sy = Sign((double)dy);
  int32_t adx = dx < 0 ? -(int32_t)dx : dx;
  int32_t ady = dy < 0 ? -(int32_t)dy : dy;
  uint16_t address = PixelAddress(x1, y1);
  uint16_t diagonalStep = PixelAddress(sx, sy);
  if (ady < adx && adx >= 4 * ady) {
    // Flat: a = |dx| > b = |dy|; the axial step is (sx, 0).
    int32_t a = adx, b = ady;
    int32_t e = a / 2;
    int32_t left = (int32_t)(int16_t)a + 1;  // the points still to paint
    while (left > 0) {
      // The run ends with the first point after which e reaches a.
      int32_t run = b == 0 ? left : b == 1 ? a - e : (a - e + b - 1) / b;
      if (run < 1) run = 1;
      if (run > left) run = left;
      uint16_t last = (uint16_t)(address + (uint16_t)(sx * (run - 1)));
      PaintRun(sx > 0 ? address : last, run, colour, target);
      left -= run;
      e += run * b;
      if (e >= a) {
        e -= a;
        address = (uint16_t)(last + diagonalStep);
      } else {
        address = (uint16_t)(last + (uint16_t)sx);
      }
    }
    return;
  }
  int32_t a, b;
  uint16_t axialStep;
  if (ady < adx) {
    a = adx;
    b = ady;
    axialStep = PixelAddress(sx, 0);
  } else {
    // y-major takes the ties and the single point.
    a = ady;
    b = adx;
    axialStep = PixelAddress(0, sy);
  }
  int32_t e = a / 2;
  int16_t n = (int16_t)a;
  for (int32_t i = 0; i <= n; ++i) {
    if (address < ScreenBytes) {
      uint8_t held = target[address];
      target[address] = held == 0 ? colour : held;
    }
    e += b;
    bool diagonal = e >= a;
    e -= diagonal ? a : 0;
    address = (uint16_t)(address + (diagonal ? diagonalStep : axialStep));
  }
}
