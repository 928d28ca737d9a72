// DrawLine paints its lines by runs and by addresses; this holds it to the
// point-by-point walk with GetPixel and PutPixel that it must equal, over
// lines of every slope and length, inside and outside the buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vga/buffers.h"
#include "vga/lines.h"

namespace {

void WalkLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, ScreenBuffer target) {
  int16_t dx = int16_t(x2 - x1), dy = int16_t(y2 - y1);
  int16_t sx = Sign(dx), sy = Sign(dy);
  int32_t adx = dx < 0 ? -int32_t(dx) : dx, ady = dy < 0 ? -int32_t(dy) : dy;
  int32_t a = ady < adx ? adx : ady, b = ady < adx ? ady : adx;
  int16_t ax = ady < adx ? sx : 0, ay = ady < adx ? 0 : sy;
  int32_t e = a / 2;
  int16_t n = int16_t(a);
  int16_t x = x1, y = y1;
  for (int32_t i = 0; i <= n; ++i) {
    if (GetPixel(x, y, target) == 0) PutPixel(x, y, colour, target);
    e += b;
    if (a > e) {
      x = int16_t(x + ax);
      y = int16_t(y + ay);
    } else {
      e -= a;
      x = int16_t(x + sx);
      y = int16_t(y + sy);
    }
  }
}

struct Span {
  const char* name;
  int lo, hi;  // coordinates drawn from lo..hi
};

class DrawLineWalk : public ::testing::TestWithParam<Span> {};

// The two buffers sit in larger blocks, so that a write outside 64,000 bytes
// shows as a changed guard byte.
TEST_P(DrawLineWalk, PaintsWhatTheWalkPaints) {
  const Span span = GetParam();
  constexpr int kGuard = 4096;
  std::vector<uint8_t> fast(ScreenBytes + 2 * kGuard), walk(ScreenBytes + 2 * kGuard);
  std::mt19937 random(12345 + span.hi);
  std::uniform_int_distribution<int> coordinate(span.lo, span.hi);
  for (int line = 0; line < 4000; ++line) {
    if (line % 500 == 0) {
      // A fresh background, half of it index 0, as behind a picture.
      for (size_t i = 0; i < fast.size(); ++i) fast[i] = random() % 2 ? 0 : uint8_t(random());
      walk = fast;
    }
    int16_t x1 = int16_t(coordinate(random)), y1 = int16_t(coordinate(random));
    int16_t x2 = int16_t(coordinate(random)), y2 = int16_t(coordinate(random));
    if (line % 3 == 0) y2 = int16_t(y1 + int(random() % 3) - 1);  // nearly flat, as the wave's rows
    uint8_t colour = uint8_t(random() % 4 == 0 ? 0 : random());
    DrawLine(x1, y1, x2, y2, colour, fast.data() + kGuard);
    WalkLine(x1, y1, x2, y2, colour, walk.data() + kGuard);
    ASSERT_EQ(0, std::memcmp(fast.data(), walk.data(), fast.size()))
        << "line (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ") in colour " << int(colour);
  }
}

INSTANTIATE_TEST_SUITE_P(Spans, DrawLineWalk,
                         ::testing::Values(Span{"Short", 0, 40}, Span{"ScreenAndEdges", -30, 350},
                                           Span{"WrappingAddresses", -1000, 1000},
                                           Span{"NearTheLengthLimit", -16000, 16000}),
                         [](const ::testing::TestParamInfo<Span>& info) { return std::string(info.param.name); });

}  // namespace
