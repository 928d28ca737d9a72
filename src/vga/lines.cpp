#include "vga/lines.h"

int16_t Sign(double v) {
  if (v > 0) return 1;
  if (v < 0) return -1;
  return 0;
}

// Bresenham with the error term starting at half the major length. Every
// working value is a whole number below 65,536, so integers give exactly the
// pixels that real arithmetic gives. The PC draws every line so; the other
// builds keep it beside a faster way for most lines (below).
#if defined(YEX_FREESTANDING)
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, ScreenBuffer target) {
#else
void DrawLineByPoints(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, ScreenBuffer target) {
#endif
  int16_t dx = (int16_t)(x2 - x1);
  int16_t dy = (int16_t)(y2 - y1);
  int16_t sx = Sign((double)dx);
  int16_t sy = Sign((double)dy);
  int32_t adx = dx < 0 ? -(int32_t)dx : dx;
  int32_t ady = dy < 0 ? -(int32_t)dy : dy;
  int32_t a, b;
  int16_t ax, ay;  // the axial step
  if (ady < adx) {
    a = adx;
    b = ady;
    ax = sx;
    ay = 0;
  } else {
    a = ady;
    b = adx;
    ax = 0;
    ay = sy;
  }
  int32_t e = a / 2;
  int16_t n = (int16_t)a;
  int16_t x = x1, y = y1;
  for (int32_t i = 0; i <= n; ++i) {
#if defined(YEX_FREESTANDING)
    // On the PC a jump costs less than the store it saves.
    if (GetPixel(x, y, target) == 0) PutPixel(x, y, colour, target);
#else
    // Behind the picture, whose pixels no branch can foretell: the old
    // value is written back where it is not 0.
    uint8_t old = GetPixel(x, y, target);
    PutPixel(x, y, old == 0 ? colour : old, target);
#endif
    e += b;
    if (a > e) {
      x = (int16_t)(x + ax);
      y = (int16_t)(y + ay);
    } else {
      e -= a;
      x = (int16_t)(x + sx);
      y = (int16_t)(y + sy);
    }
  }
}

#if !defined(YEX_FREESTANDING)

// Elsewhere the lines the wave draws, flat ones rising at most a row, are
// painted a run of neighbouring bytes at a time, as many at once as the
// vectors hold. Painting behind is the same whatever the order and however
// often a byte is painted, so the runs' last vectors may go over bytes the
// ones before them painted.
typedef uint8_t SixteenBytes __attribute__((vector_size(16)));
typedef uint8_t EightBytes __attribute__((vector_size(8)));
typedef uint8_t FourBytes __attribute__((vector_size(4)));

static inline void PaintSixteen(uint8_t* p, uint8_t colour) {
  SixteenBytes v;
  __builtin_memcpy(&v, p, sizeof v);
  v |= (SixteenBytes)(v == 0) & colour;
  __builtin_memcpy(p, &v, sizeof v);
}

static inline void PaintEight(uint8_t* p, uint8_t colour) {
  EightBytes v;
  __builtin_memcpy(&v, p, sizeof v);
  v |= (EightBytes)(v == 0) & colour;
  __builtin_memcpy(p, &v, sizeof v);
}

static inline void PaintFour(uint8_t* p, uint8_t colour) {
  FourBytes v;
  __builtin_memcpy(&v, p, sizeof v);
  v |= (FourBytes)(v == 0) & colour;
  __builtin_memcpy(p, &v, sizeof v);
}

// The bytes first..first + count - 1 of the 16-bit address space, those past
// the buffer left as they are.
static inline void PaintRun(ScreenBuffer target, uint16_t first, uint32_t count, uint8_t colour) {
  if ((uint32_t)first + count > ScreenBytes) {
    for (uint32_t i = 0; i < count; ++i) {
      uint16_t a = (uint16_t)(first + i);
      if (a < ScreenBytes && target[a] == 0) target[a] = colour;
    }
    return;
  }
  uint8_t* p = target + first;
  if (count >= 16) {
    for (uint32_t i = 0; i + 16 < count; i += 16) PaintSixteen(p + i, colour);
    PaintSixteen(p + count - 16, colour);
  } else if (count >= 8) {
    PaintEight(p, colour);
    PaintEight(p + count - 8, colour);
  } else if (count >= 4) {
    PaintFour(p, colour);
    PaintFour(p + count - 4, colour);
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      if (p[i] == 0) p[i] = colour;
    }
  }
}

// The run of `count` points from the address `from`, stepping `step` (1 or
// -1) along the row.
static inline void PaintStepped(ScreenBuffer target, uint16_t from, int16_t step, uint32_t count, uint8_t colour) {
  PaintRun(target, step > 0 ? from : (uint16_t)(from - (count - 1)), count, colour);
}

// Addresses wrap at 16 bits as PixelAddress's do, so a point's is the
// first's plus its steps, 1 along a row and 320 down one. A line rising one
// row over a run of `a` columns takes a - a / 2 points before its one
// diagonal step, as the error term, from a / 2 up by one a point, reaches a.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, ScreenBuffer target) {
  int16_t dx = (int16_t)(x2 - x1);
  int16_t dy = (int16_t)(y2 - y1);
  int32_t adx = dx < 0 ? -(int32_t)dx : dx;
  int16_t sx = dx < 0 ? -1 : 1;
  uint16_t first = PixelAddress(x1, y1);
  if (dy == 0 && adx > 0) {
    PaintStepped(target, first, sx, (uint32_t)adx + 1, colour);
  } else if ((dy == 1 || dy == -1) && adx > 1) {
    uint32_t before = (uint32_t)(adx - adx / 2);
    PaintStepped(target, first, sx, before, colour);
    uint16_t after = (uint16_t)(first + (uint16_t)(sx * (int32_t)before) + (uint16_t)(dy * 320));
    PaintStepped(target, after, sx, (uint32_t)adx + 1 - before, colour);
  } else {
    DrawLineByPoints(x1, y1, x2, y2, colour, target);
  }
}

#endif
