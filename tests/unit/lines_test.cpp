// Lines that go behind what a buffer holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "test_support.h"
#include "vga/buffers.h"
#include "vga/lines.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// The pixels a line paints on a buffer of zeros, top row first.
Points PathOf(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  Points painted;
  yextest::RunInGraphics([&] {
    DrawLine(x1, y1, x2, y2, 1, DisplayMemory);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (DisplayMemory[y * 320 + x] != 0) painted.push_back({x, y});
      }
    }
  });
  return painted;
}

Points Sorted(Points p) {
  std::sort(p.begin(), p.end(),
            [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  return p;
}

TEST(DrawLine, PaintsTheWorkedPaths) {
  struct Case {
    int16_t x1, y1, x2, y2;
    Points expected;
  };
  const Case cases[] = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {0, 0, 6, 3, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
      {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {3, 3, 3, 3, {{3, 3}}},
      {10, 7, 14, 7, {{10, 7}, {11, 7}, {12, 7}, {13, 7}, {14, 7}}},
      {10, 9, 10, 6, {{10, 6}, {10, 7}, {10, 8}, {10, 9}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathOf(c.x1, c.y1, c.x2, c.y2), Sorted(c.expected))
        << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST(DrawLine, GoesBehindWhatTheBufferHolds) {
  yextest::RunInGraphics([] {
    PutPixel(2, 1, 7, DisplayMemory);
    DrawLine(0, 0, 5, 2, 30, DisplayMemory);
    EXPECT_EQ(GetPixel(2, 1, DisplayMemory), 7);
    for (auto [x, y] : Points{{0, 0}, {1, 0}, {3, 1}, {4, 2}, {5, 2}})
      EXPECT_EQ(GetPixel(int16_t(x), int16_t(y), DisplayMemory), 30);
    // A second line over the first keeps the first one's colour; colour 0 paints nothing.
    DrawLine(0, 0, 5, 0, 31, DisplayMemory);
    EXPECT_EQ(GetPixel(1, 0, DisplayMemory), 30);
    EXPECT_EQ(GetPixel(2, 0, DisplayMemory), 31);
    DrawLine(0, 5, 9, 5, 0, DisplayMemory);
    EXPECT_EQ(GetPixel(4, 5, DisplayMemory), 0);
    // Start and end points are tested like the rest.
    PutPixel(20, 20, 3, DisplayMemory);
    DrawLine(20, 20, 20, 20, 30, DisplayMemory);
    EXPECT_EQ(GetPixel(20, 20, DisplayMemory), 3);
  });
}

TEST(DrawLine, StartsAboveTheBufferWithoutTouchingOutside) {
  yextest::RunInGraphics([] {
    AllocateOffscreenBuffers();
    ClearBuffer(Offscreen1);
    ClearBuffer(Offscreen2);
    DrawLine(160, -1, 163, 0, 30, Offscreen1);
    EXPECT_EQ(GetPixel(162, 0, Offscreen1), 30);
    EXPECT_EQ(GetPixel(163, 0, Offscreen1), 30);
    EXPECT_EQ(GetPixel(161, 0, Offscreen1), 0);  // (161, -1) is outside
    for (int i = 0; i < ScreenBytes; ++i) ASSERT_EQ(Offscreen2[i], 0);
  });
}

TEST(Sign, GivesTheDirection) {
  EXPECT_EQ(Sign(0.0), 0);
  EXPECT_EQ(Sign(-3.0), -1);
  EXPECT_EQ(Sign(0.5), 1);
}

}  // namespace
