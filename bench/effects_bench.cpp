// The effects' frames and the graphics routines under them, each against the
// work it cannot do without.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bench_machine.h"
#include "effects/trail.h"
#include "effects/wave.h"
#include "vga/buffers.h"
#include "vga/lines.h"
#include "vga/palette.h"

namespace {

using yexbench::RunInIntro;

// --- Wave-lines ----------------------------------------------------------

// The frames both the wave frame and its limit are timed on: 1,024 of the
// 16,384 of the phase's cycle (four more a frame, in 16 bits), one every
// 16, so that their points (4,700 to 17,700 a frame) average as the
// cycle's, 11,302 (fewer, or further apart, and the frame's time strays
// from the cycle's even where the points do not).
constexpr uint32_t kWaveFrames = 1024, kWaveCycle = 16384;
uint32_t WaveFrameNumber(size_t k) { return uint32_t(3 + k * (kWaveCycle / kWaveFrames)); }

// Each frame from the state a run has before it (the frame before drawn,
// untimed): its 196 phases shared with that frame are kept, as in a run.
void BM_WaveFrame(benchmark::State& state) {
  size_t k = 0;
  yexbench::RunTimedInIntro(
      state, [] { WaveSetUp(); },
      [&] {
    WaveSkipTo(WaveFrameNumber(k));
    k = k + 1 == kWaveFrames ? 0 : k + 1;
      },
      [] { WaveFrame(); });
}
BENCHMARK(BM_WaveFrame)->UseManualTime();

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

// A wave frame's unavoidable work, on the frames BM_WaveFrame takes, each
// with what it reads already in the cache as there (its point list touched
// untimed):
// - the background copied into the composition buffer: the frame starts
//   from it;
// - every point of the frame's 600 lines read, tested and written with
//   plain byte operations: a line's point is painted only where nothing is
//   yet, and each depends on the lines before it; the lists are checked
//   against the frames themselves;
// - the frame's 8 new sines: 196 of its 200 phases are the previous frame's,
//   and the rows' terms never change;
// - the composition copied to the screen: the frame is shown in one copy.
void BM_WaveFrameLimit(benchmark::State& state) {
  std::vector<WavePoints> frames;
  size_t k = 0, points = 0;
  uint32_t touched = 0;
  yexbench::RunTimedInIntro(
      state,
      [&] {
    WaveSetUp();
    std::vector<uint8_t> composed(ScreenBytes);
    for (size_t f = 0; f < kWaveFrames; ++f) {
      WaveSkipTo(WaveFrameNumber(f));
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
    for (uint16_t a : frames[k].addresses) touched += a;
    for (auto line : frames[k].lines) touched += line.first;
    benchmark::DoNotOptimize(touched);
  },
      [&] {
    const WavePoints& frame = frames[k];
    std::memcpy(Offscreen1, Offscreen3, ScreenBytes);
    PaintPoints(frame, Offscreen1);
    // The phases this frame is the first to take: 4 (n - 1) + 197..200.
    int16_t first = int16_t(4 * (WaveFrameNumber(k) - 1));
    double sum = 0;
    for (int i = 197; i <= 200; ++i) {
      int16_t p = int16_t(first + i);
      sum += std::sin(p / 40.0) + std::sin(p / 20.0);
    }
    benchmark::DoNotOptimize(sum);
    std::memcpy(DisplayMemory, Offscreen1, ScreenBytes);
    k = k + 1 == frames.size() ? 0 : k + 1;
      });
  state.counters["points"] = double(points) / kWaveFrames;
}
BENCHMARK(BM_WaveFrameLimit)->UseManualTime();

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

// One row of the block's four tiles: 16 columns each, the second pair 12 to
// the right of the first, so the 28 columns gain 1 but the 4 in both
// tiles, which gain 2. Each row is taken as two 16-byte operations, at its
// columns 0 and 12: both read before either writes, so the 4 in both come
// out alike from each.
constexpr uint8_t kRowGain[28] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// A trail frame's place: the path's sine, sine and cosine, as
// AdvanceTrailPath takes them.
struct TrailPlace {
  int modulation, angle;
  void Advance(int& x, int& y) {
    modulation = modulation + 2 > 29999 ? 0 : modulation + 2;
    angle = angle + 4 > 29999 ? 0 : angle + 4;
    int shift = int(std::lround(3.0 * std::sin(modulation / 175.0)));
    x = int(std::lround(std::sin(angle / 35.0) * (140 - shift) + 148.0));
    y = int(std::lround(std::cos(angle / 46.0) * (89 + shift) + 88.0));
  }
};

// The block's increments at (x, y): each of its 24 rows on the screen gains
// its 28 columns' increments in 16-byte operations, the widest the
// routine's build (baseline x86-64) has. The path keeps x within 5..291, so
// no row leaves the screen sideways; rows above or below it are dropped.
void IncrementRows(uint8_t* display, int x, int y) {
  for (int r = 0; r < 24; ++r) {
    if (unsigned(y + r) >= ScreenHeight) continue;
    uint8_t* row = display + (y + r) * 320 + x;
#if defined(__SSE2__)
    __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 12));
    left = _mm_add_epi8(left, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRowGain)));
    right = _mm_add_epi8(right, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRowGain + 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), left);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 12), right);
#else
    for (int c = 0; c < 28; ++c) row[c] = uint8_t(row[c] + kRowGain[c]);
#endif
  }
}

// A trail frame's unavoidable work: the path's three sines and the block's
// place from them, then the block's 672 distinct bytes each incremented
// once by what it gains (the 96 in two tiles by 2), a row at a time. The
// same display as the frames' own after a whole cycle of the path (15,000
// frames), checked first.
void BM_TrailFrameLimit(benchmark::State& state) {
  TrailPlace place{};
  RunInIntro(
      state,
      [&] {
    TrailSetUp();
    place = {ModulationAngle, PathAngle};
    std::vector<uint8_t> mine(DisplayMemory, DisplayMemory + ScreenBytes);
    TrailPlace check = place;
    for (int i = 0; i < 15000; ++i) {
      AdvanceTrailPath();
      IncrementTrailBlock();
      int x, y;
      check.Advance(x, y);
      IncrementRows(mine.data(), x, y);
    }
    if (std::memcmp(mine.data(), DisplayMemory, ScreenBytes) != 0) {
      state.SkipWithError("the rows' increments differ from the frames'");
    }
      },
      [&] {
    int x, y;
    place.Advance(x, y);
    IncrementRows(DisplayMemory, x, y);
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
