#include "vga/lines.h"

int16_t Sign(double v) {
  if (v > 0) return 1;
  if (v < 0) return -1;
  return 0;
}

// Bresenham with the error term starting at half the major length. Every
// working value is a whole number below 65,536, so integers give exactly the
// pixels that real arithmetic gives.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, ScreenBuffer target) {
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
