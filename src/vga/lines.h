// Lines that go behind whatever a buffer already holds: a pixel is painted
// only where the buffer holds index 0.
#ifndef YEX_VGA_LINES_H
#define YEX_VGA_LINES_H

#include <stdint.h>

#include "vga/buffers.h"

int16_t Sign(double v);
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, ScreenBuffer target);
#if !defined(YEX_FREESTANDING)
// The same a point at a time, as the PC draws it, beside the faster way the
// other builds take: for the tests that compare the two.
void DrawLineByPoints(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, ScreenBuffer target);
#endif

#endif
