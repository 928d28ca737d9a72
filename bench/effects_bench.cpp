// The effects' frames and the graphics routines under them, each against the
// work it cannot do without.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "bench_machine.h"
#include "effects/trail.h"
#include "effects/wave.h"
#include "vga/buffers.h"
#include "vga/lines.h"
#include "vga/palette.h"

namespace {

using yexbench::RunInIntro;

// --- Wave-lines ----------------------------------------------------------

void BM_WaveFrame(benchmark::State& state) {
  RunInIntro(
      state, [] { WaveSetUp(); }, [] { WaveFrame(); });
}
BENCHMARK(BM_WaveFrame);

// The points a wave frame's 600 lines take, in the order the lines take
// them: the address of each point on the screen, and the count and colour of
// each line's points.
struct WavePoints {
  std::vector<uint16_t> addresses;
  std::vector<std::pair<uint16_t, uint8_t>> lines;
};

// The points of one line, stepped as DrawLine steps them; those off the
// buffer (row -1) are left out, as they are never painted.
void AddLine(WavePoints& out, int x1, int y1, int x2, int y2, uint8_t colour) {
  int dx = x2 - x1, dy = y2 - y1;
  int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
  int adx = std::abs(dx), ady = std::abs(dy);
  bool flat = ady < adx;
  int a = flat ? adx : ady, b = flat ? ady : adx;
  int ax = flat ? sx : 0, ay = flat ? 0 : sy;
  int e = a / 2, x = x1, y = y1;
  uint16_t count = 0;
  for (int i = 0; i <= a; ++i) {
    uint16_t address = uint16_t(y * 320 + x);
    if (address < ScreenBytes) {
      out.addresses.push_back(address);
      ++count;
    }
    e += b;
    if (a > e) {
      x += ax;
      y += ay;
    } else {
      e -= a;
      x += sx;
      y += sy;
    }
  }
  out.lines.emplace_back(count, colour);
}

// The lines of the frame that starts at `phase` after a frame that ended on
// `half`, from the rows' sums as the frame computes them.
WavePoints WaveFramePoints(int16_t phase, int16_t half) {
  WavePoints out;
  for (int16_t y = 0; y < 200; ++y) {
    phase = int16_t(phase + 1);
    int16_t s = WaveSum(phase, y);
    int a = WaveOffset(s), h = s / 2, h2 = h / 2;
    AddLine(out, half + 160, y - 1, a + 160, y, WaveColor1);
    AddLine(out, a + 160, y, h + 160, y, WaveColor2);
    AddLine(out, a + 160, y, a + 160 + h2, y, WaveColor3);
    half = int16_t(h);
  }
  return out;
}

// Every point tested and painted with plain byte operations: what the lines
// cannot do with less.
void PaintPoints(const WavePoints& points, uint8_t* buffer) {
  const uint16_t* address = points.addresses.data();
  for (auto [count, colour] : points.lines) {
    for (uint16_t i = 0; i < count; ++i, ++address) {
      uint8_t v = buffer[*address];
      buffer[*address] = v != 0 ? v : colour;
    }
  }
}

// A wave frame's unavoidable work: the two 64,000-byte copies (background
// into the composition buffer, that to the screen), the frame's points
// (11,500 or so) painted from a list, and its 8 new sines: 196 of a frame's
// 200 phases are the previous frame's. The lists are those of 16
// consecutive frames of a real run, checked against the frames themselves.
void BM_WaveFrameLimit(benchmark::State& state) {
  constexpr int kFrames = 16;
  std::vector<WavePoints> frames;
  size_t n = 0, points = 0;
  int16_t phase = 0;
  RunInIntro(
      state,
      [&] {
    WaveSetUp();
    std::vector<uint8_t> composed(ScreenBytes);
    for (int f = 0; f < kFrames; ++f) {
      frames.push_back(WaveFramePoints(WavePhase, PreviousHalf));
      points += frames.back().addresses.size();
      std::memcpy(composed.data(), Offscreen3, ScreenBytes);
      PaintPoints(frames.back(), composed.data());
      WaveFrame();
      if (std::memcmp(composed.data(), DisplayMemory, ScreenBytes) != 0) {
        state.SkipWithError("the point lists differ from the frames");
        return;
      }
    }
      },
      [&] {
    std::memcpy(Offscreen1, Offscreen3, ScreenBytes);
    PaintPoints(frames[n], Offscreen1);
    n = n + 1 == frames.size() ? 0 : n + 1;
    double sum = 0;
    for (int i = 197; i <= 200; ++i) {
      int16_t p = int16_t(phase + i);
      sum += std::sin(p / 40.0) + std::sin(p / 20.0);
    }
    benchmark::DoNotOptimize(sum);
    phase = int16_t(phase + 4);
    std::memcpy(DisplayMemory, Offscreen1, ScreenBytes);
  });
  state.counters["points"] = double(points) / kFrames;
}
BENCHMARK(BM_WaveFrameLimit);

// --- Trail -----------------------------------------------------------------

// A frame without its 2 ms wait: the path, then the block's increments.
void BM_TrailFrame(benchmark::State& state) {
  RunInIntro(
      state, [] { TrailSetUp(); },
      [] {
    AdvanceTrailPath();
    IncrementTrailBlock();
      });
}
BENCHMARK(BM_TrailFrame);

// The path alone: its three sines and cosines and the block's place.
void BM_TrailPath(benchmark::State& state) {
  RunInIntro(
      state, [] { TrailSetUp(); }, [] { AdvanceTrailPath(); });
}
BENCHMARK(BM_TrailPath);

// The increments alone, at the places the path takes the block.
void BM_TrailIncrements(benchmark::State& state) {
  std::vector<std::pair<int16_t, int16_t>> path;
  size_t n = 0;
  RunInIntro(
      state,
      [&] {
    TrailSetUp();
    for (int i = 0; i < 15000; ++i) {
      AdvanceTrailPath();
      path.emplace_back(BlockX, BlockY);
    }
      },
      [&] {
    BlockX = path[n].first;
    BlockY = path[n].second;
    n = n + 1 == path.size() ? 0 : n + 1;
    IncrementTrailBlock();
  });
}
BENCHMARK(BM_TrailIncrements);

// A trail frame's unavoidable work: the path's sine, sine and cosine and the
// block's place from them, then its 768 increments (672 distinct bytes, the
// 96 of the columns two tiles share twice), a tile's row of 16 bytes at a
// time, on the rows on the screen.
void BM_TrailFrameLimit(benchmark::State& state) {
  int modulation = 0, angle = 0;
  RunInIntro(
      state, [] { TrailSetUp(); },
      [&] {
    modulation = modulation + 2 > 29999 ? 0 : modulation + 2;
    angle = angle + 4 > 29999 ? 0 : angle + 4;
    int shift = int(std::lround(3.0 * std::sin(modulation / 175.0)));
    int x = int(std::lround(std::sin(angle / 35.0) * (140 - shift) + 148.0));
    int y = int(std::lround(std::cos(angle / 46.0) * (89 + shift) + 88.0));
    uint8_t* d = DisplayMemory;
    for (int tile = 0; tile < 4; ++tile) {
      int tx = x + (tile == 2 || tile == 3 ? 12 : 0);
      int ty = y + (tile == 1 || tile == 2 ? 12 : 0);
      for (int r = 0; r < 12; ++r) {
        if (unsigned(ty + r) >= ScreenHeight) continue;
        uint8_t* row = d + (ty + r) * 320 + tx;
        for (int c = 0; c < 16; ++c) row[c] = uint8_t(row[c] + 1);
      }
    }
      });
}
BENCHMARK(BM_TrailFrameLimit);

// --- Lines and fades -----------------------------------------------------

// DrawLine per pixel, for lines of 40 points rising 0, 1, 13 and 40 rows:
// the wave's rows are flat, its joins nearly so. Colour 0 over a cleared
// buffer takes the painting path at every pixel and leaves the buffer clear
// for the next call.
void BM_DrawLine(benchmark::State& state) {
  int16_t length = int16_t(state.range(0));
  int16_t rise = int16_t(state.range(1));
  RunInIntro(
      state, [] { ClearBuffer(Offscreen1); },
      [&] { DrawLine(10, 50, int16_t(10 + length - 1), int16_t(50 + rise), 0, Offscreen1); });
  state.counters["per_pixel"] = benchmark::Counter(double(state.iterations()) * double(length),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawLine)
    ->ArgNames({"length", "rise"})
    ->Args({1, 0})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Args({40, 13})
    ->Args({40, 39});

// One fade step: 256 entries read back, stepped and written through the
// adapter's ports.
void BM_FadeStep(benchmark::State& state) {
  unsigned step = 0;
  RunInIntro(
      state, [] { SavePalette1(); }, [&] { FadeStep((step++ & 64) != 0 ? SavedPalette1 : nullptr); });
}
BENCHMARK(BM_FadeStep);

// --- The machine --------------------------------------------------------

// One retrace wait on the virtual clock: some 14,400 reads of the
// input-status port, each moving the clock by its 25 ticks, and the
// retrace handed over where the wait ends. A wave-lines frame makes one.
void BM_RetraceWait(benchmark::State& state) {
  RunInIntro(
      state, [] {}, [] { WaitVerticalRetrace(); });
  state.counters["per_read"] = benchmark::Counter(double(state.iterations()) *
                                                      double(yex::kTicksPerRetrace / yex::kPortReadTicks),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RetraceWait)->Unit(benchmark::kMicrosecond);

}  // namespace
