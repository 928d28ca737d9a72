// The trail and the wave-lines, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/trail.h"
#include "effects/wave.h"
#include "test_support.h"
#include "pc/adapter.h"
#include "runtime/realmath.h"
#include "vga/buffers.h"
#include "vga/palette.h"

namespace {

struct TrailState {
  int modulation, path, shift, x, y;
  bool operator==(const TrailState&) const = default;
};

// Only the two angles are reset. The shift and the block's place are whatever the last step left,
// so frames must be at least 1 for them to belong to this run.
TrailState TrailAfter(int frames) {
  ModulationAngle = 0;
  PathAngle = 0;
  for (int n = 0; n < frames; ++n) AdvanceTrailPath();
  return {ModulationAngle, PathAngle, AmplitudeShift, BlockX, BlockY};
}

// Nearest, halves away from zero, over the ties, the values beside them and
// every value the trail's path rounds in a cycle.
TEST(RoundReal, GivesTheNearestWithHalvesAwayFromZero) {
  const struct {
    double v;
    int16_t rounded;
  } cases[] = {{0.0, 0},
               {0.5, 1},
               {-0.5, -1},
               {1.5, 2},
               {-2.5, -3},
               {2.4999, 2},
               {-2.4999, -2},
               {0.49999999999999994, 0},
               {-0.49999999999999994, 0},
               {236.5, 237},
               {-107.14, -107},
               {32767.4, 32767}};
  for (const auto& c : cases) EXPECT_EQ(RoundReal(c.v), c.rounded) << c.v;
  for (int step = -4000; step <= 4000; ++step) {
    const double v = step / 8.0;
    ASSERT_EQ(RoundReal(v), int16_t(std::round(v))) << v;
  }
  for (int angle = 0; angle < 30000; ++angle) {
    for (double v :
         {3.0 * std::sin(angle / 175.0), std::sin(angle / 35.0) * 137.0 + 148.0, std::cos(angle / 46.0) * 92.0 + 88.0,
          30.0 * std::sin(angle / 40.0) + 20.0 * std::sin(angle / 20.0)})
      ASSERT_EQ(RoundReal(v), int16_t(std::round(v))) << v;
  }
}

TEST(Trail, PathAtTheFramesThatMatter) {
  struct Case {
    int frame;
    TrailState expected;
  };
  const Case cases[] = {
      {1, {2, 4, 0, 164, 177}},         {7499, {14998, 29996, TrailAfter(7499).shift, 231, 106}},
      {7500, {15000, 0, -2, 148, 175}}, {14999, {29998, 29996, TrailAfter(14999).shift, 228, 107}},
      {15000, {0, 0, 0, 148, 177}},     {15001, {2, 4, 0, 164, 177}},
  };
  for (const Case& c : cases) EXPECT_EQ(TrailAfter(c.frame), c.expected) << "frame " << c.frame;
}

TEST(Trail, StaysInsideItsRangesOverAWholeCycle) {
  ModulationAngle = 0;
  PathAngle = 0;
  int above = 0, below = 0;
  // The starting values lie outside anything the trail reaches, so the first frame replaces them
  // all.
  int minX = 999, maxX = -999, minY = 999, maxY = -999, minShift = 9, maxShift = -9;
  for (int n = 0; n < 15000; ++n) {
    AdvanceTrailPath();
    minX = std::min<int>(minX, BlockX);
    maxX = std::max<int>(maxX, BlockX);
    minY = std::min<int>(minY, BlockY);
    maxY = std::max<int>(maxY, BlockY);
    minShift = std::min<int>(minShift, AmplitudeShift);
    maxShift = std::max<int>(maxShift, AmplitudeShift);
    above += BlockY < 0;
    // The block is 24 rows high, so its last row is BlockY + 23. A corner at 177 already puts one
    // row, 200, below the screen.
    below += BlockY + 23 > 199;
  }
  EXPECT_EQ(minX, 5);
  EXPECT_EQ(maxX, 291);
  EXPECT_EQ(minY, -4);
  EXPECT_EQ(maxY, 180);
  EXPECT_EQ(minShift, -3);
  EXPECT_EQ(maxShift, 3);
  EXPECT_EQ(above, 572);
  EXPECT_EQ(below, 567);
}

TEST(Trail, GradientIsCyclic) {
  yextest::RunInGraphics([] {
    ModulationAngle = 10;
    PathAngle = 20;
    LoadGradientPalette();
    EXPECT_EQ(ModulationAngle, 0);
    EXPECT_EQ(PathAngle, 0);
    auto entry = [](int i) {
      const uint8_t* p = model::TheAdapter.palette + 3 * i;
      return std::array<int, 3>{p[0], p[1], p[2]};
    };
    using E = std::array<int, 3>;
    const std::pair<int, E> cases[] = {{0, {0, 0, 0}},      {15, {0, 0, 15}},    {63, {0, 0, 63}},    {64, {0, 0, 63}},
                                       {100, {36, 36, 63}}, {127, {63, 63, 63}}, {128, {63, 63, 63}}, {191, {0, 0, 63}},
                                       {192, {0, 0, 63}},   {255, {0, 0, 0}}};
    for (auto [i, e] : cases) EXPECT_EQ(entry(i), e) << i;
  });
}

TEST(Trail, FirstFrameChangesOnlyTheBlockOnScreen) {
  yextest::RunInGraphics([] {
    LoadGradientPalette();
    // With 255 everywhere, a point that gains one wraps to 0 and a point that gains two becomes 1,
    // so the picture shows how often each was touched.
    std::memset(DisplayMemory, 255, ScreenBytes);
    DisplayMemory[177 * 320 + 176] = 254;
    TrailFrame();
    EXPECT_EQ(BlockX, 164);
    EXPECT_EQ(BlockY, 177);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        uint8_t v = DisplayMemory[y * 320 + x];
        bool inBlock = x >= 164 && x <= 191 && y >= 177;
        // The block is made of tiles 16 columns wide set 12 apart, so its columns 12 to 15 are
        // covered twice: 164 + 12 = 176 up to 179.
        bool doubled = x >= 176 && x <= 179;
        uint8_t expected = !inBlock ? 255 : doubled ? 1 : 0;
        if (x == 176 && y == 177) expected = 0;  // 254 + 2
        ASSERT_EQ(v, expected) << x << "," << y;
      }
    }
  });
}

TEST(Trail, RowsOffTheScreenChangeNothing) {
  // Find a frame with the block above the top and one below the bottom.
  ModulationAngle = 0;
  PathAngle = 0;
  int topFrame = -1, bottomFrame = -1;
  // One whole cycle is enough to meet both extremes, and the loop stops as soon as it has the
  // first frame of each.
  for (int n = 1; n <= 15000 && (topFrame < 0 || bottomFrame < 0); ++n) {
    AdvanceTrailPath();
    if (BlockY == -4 && topFrame < 0) topFrame = n;
    if (BlockY == 180 && bottomFrame < 0) bottomFrame = n;
  }
  ASSERT_GT(topFrame, 0);
  ASSERT_GT(bottomFrame, 0);
  for (int frame : {topFrame, bottomFrame}) {
    yextest::RunInGraphics([&] {
      AllocateOffscreenBuffers();
      std::memset(Offscreen1, 0, ScreenBytes);
      ClearBuffer(DisplayMemory);
      ModulationAngle = 0;
      PathAngle = 0;
      // TrailFrame makes a step of its own before it draws, so the replay stops one frame short of
      // the wanted one.
      for (int n = 1; n < frame; ++n) AdvanceTrailPath();
      TrailFrame();
      int firstRow = 999, lastRow = -1;
      for (int i = 0; i < ScreenBytes; ++i) {
        if (DisplayMemory[i] == 0) continue;
        firstRow = std::min(firstRow, i / 320);
        lastRow = std::max(lastRow, i / 320);
      }
      // BlockY still holds the place just drawn. From -4 the 24 rows end at 19; from 180 they
      // would end at 203, and the screen cuts them at 199. Rows -4 to -1 wrap to addresses from
      // 64,256 up, past the 64,000 visible bytes, which is why they leave no mark.
      if (BlockY < 0) {
        EXPECT_EQ(firstRow, 0);
        EXPECT_EQ(lastRow, 19);
      } else {
        EXPECT_EQ(firstRow, 180);
        EXPECT_EQ(lastRow, 199);
      }
      EXPECT_EQ(model::TheAdapter.frame[64000], 0);  // nothing behind the frame
      for (int i = 0; i < ScreenBytes; ++i) ASSERT_EQ(Offscreen1[i], 0);
    });
  }
}

// Each of the block's 768 points gains one where its 16-bit address falls
// in the buffer, whether the block lies wholly on the screen (its corner at
// 0..292, 0..176) or reaches past an edge, wraps round the address space or
// has its place wrap at 16 bits.
TEST(Trail, EveryPlaceOfTheBlockGainsWhatItsPointsGain) {
  struct Corner {
    int16_t x, y;
  };
  const Corner corners[] = {{0, 0},     {292, 176},  {148, 88},  {293, 176},  {292, 177},      {-1, 0},
                            {0, -1},    {5, -4},     {291, 180}, {300, 199},  {-28, -24},      {319, 100},
                            {-20, 50},  {100, 203},  {0, 204},   {320, 0},    {-1, -1},        {10, 223},
                            {30000, 7}, {-32768, 3}, {4, 32767}, {32767, -3}, {-32768, -32768}};
  yextest::RunInGraphics([&] {
    for (const Corner& corner : corners) {
      std::vector<uint8_t> expected(ScreenBytes);
      for (int i = 0; i < ScreenBytes; ++i) expected[size_t(i)] = uint8_t(i * 13 + i / 320);
      std::memcpy(DisplayMemory, expected.data(), ScreenBytes);
      for (int tile = 0; tile < 4; ++tile) {
        const int tx = corner.x + (tile >= 2 ? 12 : 0), ty = corner.y + (tile == 1 || tile == 2 ? 12 : 0);
        for (int c = 0; c < 16; ++c) {
          for (int r = 0; r < 12; ++r) {
            const uint16_t a = uint16_t(uint16_t(ty + r) * 320u + uint16_t(tx + c));
            if (a < ScreenBytes) ++expected[a];
          }
        }
      }
      BlockX = corner.x;
      BlockY = corner.y;
      IncrementTrailBlock();
      EXPECT_EQ(std::memcmp(DisplayMemory, expected.data(), ScreenBytes), 0) << corner.x << "," << corner.y;
      // Nothing behind the frame.
      const uint8_t* behind = model::TheAdapter.frame + ScreenBytes;
      EXPECT_EQ(std::count(behind, behind + 65536 - ScreenBytes, 0), 65536 - ScreenBytes)
          << corner.x << "," << corner.y;
    }
  });
}

// The block a row at a time, as the host adds it, gives the display the
// PC's point-by-point increments give, at every place of a whole cycle of
// the path (the block on the screen and past its edges).
TEST(Trail, RowsOfTheBlockGiveWhatItsPointsGiveOverACycle) {
  yextest::RunInGraphics([] {
    std::vector<uint8_t> start(ScreenBytes);
    for (int i = 0; i < ScreenBytes; ++i) start[size_t(i)] = uint8_t(i * 7 + i / 320);
    auto run = [&](void (*increment)()) {
      std::vector<uint8_t> shown;
      std::memcpy(DisplayMemory, start.data(), ScreenBytes);
      ModulationAngle = 0;
      PathAngle = 0;
      for (int n = 1; n <= 15000; ++n) {
        AdvanceTrailPath();
        increment();
        if (n % 500 == 0) shown.insert(shown.end(), DisplayMemory, DisplayMemory + 65536);
      }
      return shown;
    };
    const std::vector<uint8_t> byPoints = run(IncrementTrailBlockByPoints);
    EXPECT_TRUE(run(IncrementTrailBlock) == byPoints);
  });
}

TEST(Trail, TakesTwoMillisecondsAFrame) {
  yextest::RunInGraphics([] {
    uint64_t before = yex::Machine::Current().Now();
    TrailFrame();
    EXPECT_EQ(yex::Machine::Current().Now() - before, 2 * yex::kTicksPerMs);
  });
}

TEST(Wave, SumOffsetAndHalves) {
  struct Case {
    int s, a, h, h2;
  };
  const Case cases[] = {{-7, -10, -3, -1}, {-3, -4, -1, 0}, {2, 3, 1, 0}, {68, 97, 34, 17}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    // The halves are C++ divisions, which cut towards zero: -7 gives -3 and then -1, where a shift
    // to the right would give -4 and -2.
    EXPECT_EQ(WaveOffset(int16_t(c.s)), c.a) << c.s;
    EXPECT_EQ(int16_t(c.s) / 2, c.h);
    EXPECT_EQ(int16_t(c.s / 2) / 2, c.h2);
  }
  EXPECT_EQ(WaveSum(1, 0), 2);
  EXPECT_EQ(WaveSum(2, 1), 4);
  EXPECT_EQ(WaveSum(200, 199), -31);
  EXPECT_EQ(WaveSum(5, 0), 9);
}

// The sums come from terms kept between calls; whatever was asked before,
// each is the sum computed afresh: phases that share a slot (256 apart),
// one asked again after its slot was taken, the 16-bit wrap, rows off the
// screen.
TEST(Wave, KeptTermsGiveTheSumsComputedAfresh) {
  auto afresh = [](int16_t phase, int16_t y) {
    double s1 = 30.0 * std::sin(phase / 40.0), s2 = 25.0 * std::sin(y / 30.0), s3 = 20.0 * std::sin(phase / 20.0);
    // The order of the additions matters: floating-point sums depend on it in their last bits, and
    // near a half that could change the rounded result.
    return RoundReal((s3 + s2) + s1);
  };
  std::vector<std::pair<int, int>> asked;
  for (int p = 1; p <= 200; ++p) asked.push_back({p, p - 1});
  // 257, 513 and -255 are each a multiple of 256 away from 1, so they compete for its slot, and 1
  // is asked again after it was taken. The order of this list is therefore part of the test.
  for (int p : {257, 1, 513, 1, -255, 32767, -32768, -32767, 32767}) asked.push_back({p, 0});
  for (int y : {-1, 200, 1000, 199, -32768}) asked.push_back({7, y});
  for (int p = 32700; p < 32700 + 400; ++p) asked.push_back({int16_t(p), p % 200});
  for (auto [phase, y] : asked) {
    EXPECT_EQ(WaveSum(int16_t(phase), int16_t(y)), afresh(int16_t(phase), int16_t(y))) << phase << ", " << y;
  }
}

// A wave frame on empty buffers, with its lines painted over nothing.
struct WaveRun {
  std::vector<uint8_t> frame;
  int phaseAfter, halfAfter;
};

WaveRun WaveFrames(int frames, int16_t startPhase = 0, int16_t startHalf = 0) {
  WaveRun run;
  yextest::RunInGraphics([&] {
    AllocateOffscreenBuffers();
    ClearBuffer(Offscreen3);
    ClearBuffer(Offscreen1);
    WavePhase = startPhase;
    PreviousHalf = startHalf;
    for (int n = 0; n < frames; ++n) WaveFrame();
    // The screen is copied while the graphics run is still going, so that callers can check it
    // after the run has ended.
    run.frame.assign(DisplayMemory, DisplayMemory + ScreenBytes);
    run.phaseAfter = WavePhase;
    run.halfAfter = PreviousHalf;
  });
  return run;
}

// With S the row's sum, A its offset and H half of S, the lines meet at column 160 + A, colour 31
// runs back to 160 + H and colour 32 goes on by half of H. Row 199 has S -31 and H -15, so colour
// 32 ends 7 to the left of 116, at 109. A pixel already painted keeps its first colour.
TEST(Wave, FirstFrameRows) {
  WaveRun run = WaveFrames(1);
  auto at = [&](int x, int y) { return run.frame[y * 320 + x]; };
  // Row 0: (160,-1)-(163,0) in 30 paints (162,0),(163,0); 31 runs back to 161; 32 is the point at 163.
  EXPECT_EQ(at(162, 0), 30);
  EXPECT_EQ(at(163, 0), 30);
  EXPECT_EQ(at(161, 0), 31);
  EXPECT_EQ(at(160, 0), 0);
  EXPECT_EQ(at(164, 0), 0);
  // Row 1: (161,0)-(166,1) in 30, (166,1)-(162,1) in 31, (166,1)-(167,1) in 32.
  EXPECT_EQ(at(164, 1), 30);
  EXPECT_EQ(at(166, 1), 30);
  EXPECT_EQ(at(162, 1), 31);
  EXPECT_EQ(at(167, 1), 32);
  // Row 199: colour 32 from (116,199) to (109,199); 116 itself is colour 30's.
  for (int x = 109; x <= 115; ++x) EXPECT_EQ(at(x, 199), 32) << x;
  EXPECT_EQ(at(116, 199), 30);
  EXPECT_EQ(at(108, 199), 0);
  EXPECT_EQ(run.phaseAfter, 4);
  EXPECT_EQ(run.halfAfter, -15);
}

TEST(Wave, SecondFrameStartsFromTheLastRowsHalf) {
  WaveRun run = WaveFrames(2);
  EXPECT_EQ(run.phaseAfter, 8);
  // Row 0 uses phase 5: S 9, A 13, H 4. Colour 30 comes from (145,-1) and
  // reaches row 0 at column 159, so colour 31 finds its pixels taken.
  auto at = [&](int x) { return run.frame[x]; };
  // The line starts at 160 - 15 = 145, from the half that row 199 of the first frame left. Its
  // columns up to 158 fall on row -1, so nothing of them shows here.
  EXPECT_EQ(at(158), 0);
  for (int x = 159; x <= 173; ++x) EXPECT_EQ(at(x), 30) << x;
  EXPECT_EQ(at(174), 32);
  EXPECT_EQ(at(175), 32);
  EXPECT_EQ(at(176), 0);
}

TEST(Wave, PhaseWrapsInSixteenBits) {
  // Frame 8,143 starts at 4 x 8,142 = 32,568: row 198 uses 32,767, row 199 -32,768.
  EXPECT_EQ(int16_t(4 * 8142 + 198 + 1), 32767);
  EXPECT_EQ(int16_t(4 * 8142 + 199 + 1), -32768);
  // Each frame adds 4 to the phase: 32,764 + 4 is 32,768, which is -32,768 in 16 bits, and the
  // next frame goes on from there.
  EXPECT_EQ(WaveFrames(1, 32764).phaseAfter, -32768);
  EXPECT_EQ(WaveFrames(2, 32764).phaseAfter, -32764);
}

TEST(Wave, LeavesThePictureInFront) {
  yextest::RunInGraphics([] {
    AllocateOffscreenBuffers();
    ClearBuffer(Offscreen3);
    // Row 50 has the sum 65, so colour 31 runs left to column 160 + 32 = 192 and would cross this
    // strip's right end if the picture did not stay in front.
    for (int x = 100; x < 220; ++x) Offscreen3[50 * 320 + x] = 1;
    ClearBuffer(Offscreen1);
    WavePhase = 0;
    PreviousHalf = 0;
    WaveFrame();
    for (int x = 100; x < 220; ++x) ASSERT_EQ(DisplayMemory[50 * 320 + x], 1);
    // The first frame paints column 163 of row 0 on the screen, so a 0 here shows that the lines
    // went somewhere other than into the background.
    EXPECT_EQ(Offscreen3[0 * 320 + 163], 0);  // the background is never drawn on
  });
}

}  // namespace
