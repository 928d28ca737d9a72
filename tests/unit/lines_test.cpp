// Lines that go behind what a buffer holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "effects/wave.h"
#include "test_support.h"
#include "vga/buffers.h"
#include "vga/lines.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// The pixels a line paints on a buffer of zeros, top row first.
Points PathOf(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // Filled inside the graphics run and returned after it, so that no test has to read
  // DisplayMemory once the run is over.
  Points painted;
  yextest::RunInGraphics([&] {
    DrawLine(x1, y1, x2, y2, 1, DisplayMemory);
    // Scanning by rows loses the order in which the line was drawn, so a path and its expected
    // points are compared as sorted lists.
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
    // The path is (160,-1), (161,-1), (162,0), (163,0). The first two would have negative offsets
    // in the buffer and must be skipped, while the line still goes on to paint the other two.
    DrawLine(160, -1, 163, 0, 30, Offscreen1);
    EXPECT_EQ(GetPixel(162, 0, Offscreen1), 30);
    EXPECT_EQ(GetPixel(163, 0, Offscreen1), 30);
    EXPECT_EQ(GetPixel(161, 0, Offscreen1), 0);  // (161, -1) is outside
    // Shows that the skipped points did not end up in the other buffer.
    for (int i = 0; i < ScreenBytes; ++i) ASSERT_EQ(Offscreen2[i], 0);
  });
}

struct Line {
  int16_t x1, y1, x2, y2;
  uint8_t colour;
};

// The lines drawn one way and the other over the same bytes, some of them
// 0, give the same buffer.
void ExpectDrawnAlike(const std::vector<Line>& lines, const char* what) {
  std::vector<uint8_t> runs(65536), points(65536);
  for (size_t i = 0; i < runs.size(); ++i) runs[i] = i % 3 == 0 || i % 7 == 0 ? 0 : uint8_t(i * 11);
  points = runs;
  for (const Line& l : lines) {
    DrawLine(l.x1, l.y1, l.x2, l.y2, l.colour, runs.data());
    DrawLineByPoints(l.x1, l.y1, l.x2, l.y2, l.colour, points.data());
  }
  EXPECT_TRUE(runs == points) << what;
}

// The lines every eighth frame of the wave's cycle of phases draws, and
// lines anywhere (flat, steep, off the buffer, wrapping at 16 bits) with
// their lengths and rises spread out: runs of neighbouring bytes where the
// host takes them give the points the PC steps through.
TEST(DrawLine, RunsGiveThePointsOfEveryLine) {
  int16_t phase = 0, half = 0;
  for (int frame = 0; frame < 16384; ++frame, phase = int16_t(phase + 4)) {
    int16_t startHalf = half;
    for (int16_t y = 0; y < 200; ++y) half = int16_t(WaveSum(int16_t(phase + y + 1), y) / 2);
    if (frame % 8 != 0) continue;
    std::vector<Line> lines;
    half = startHalf;
    for (int16_t y = 0; y < 200; ++y) {
      int16_t s = WaveSum(int16_t(phase + y + 1), y), a = WaveOffset(s), h = int16_t(s / 2);
      lines.push_back({int16_t(half + 160), int16_t(y - 1), int16_t(a + 160), y, WaveColor1});
      lines.push_back({int16_t(a + 160), y, int16_t(h + 160), y, WaveColor2});
      lines.push_back({int16_t(a + 160), y, int16_t(a + 160 + h / 2), y, WaveColor3});
      half = h;
    }
    ExpectDrawnAlike(lines, "a wave frame");
    if (HasFailure()) return;
  }
  std::mt19937 random(1994);
  auto pick = [&](int lo, int hi) { return int16_t(std::uniform_int_distribution<int>(lo, hi)(random)); };
  for (int batch = 0; batch < 200; ++batch) {
    std::vector<Line> lines;
    for (int i = 0; i < 100; ++i) {
      int16_t x1 = pick(-400, 720), y1 = pick(-3, 203);
      int16_t length = i % 4 == 0 ? pick(-40, 40) : pick(-700, 700), rise = i % 3 == 0 ? pick(-50, 50) : pick(-1, 1);
      if (i == 99) x1 = pick(-32768, 32767), y1 = pick(-32768, 32767), length = pick(-32768, 32767);
      lines.push_back({x1, y1, int16_t(x1 + length), int16_t(y1 + rise), uint8_t(pick(0, 255))});
    }
    ExpectDrawnAlike(lines, "lines anywhere");
  }
  ExpectDrawnAlike({{32767, 5, -32768, 5, 9},
                    {-32768, 5, 32767, 6, 9},
                    {0, 32767, 40, -32768, 9},
                    {319, 199, 330, 199, 9},
                    {0, 199, 10, 200, 9},
                    {5, -1, 30, 0, 9}},
                   "lines that wrap");
}

TEST(Sign, GivesTheDirection) {
  EXPECT_EQ(Sign(0.0), 0);
  EXPECT_EQ(Sign(-3.0), -1);
  // A fraction counts by its sign and is not cut to 0 first.
  EXPECT_EQ(Sign(0.5), 1);
}

}  // namespace
