// The effects' frames and the graphics routines under them, each against the
// work it cannot do without.
//
// Not here yet: one GIF frame and one terminal frame of each effect; they
// belong beside the GIF recorder and the terminal host once those exist.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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
  RunInIntro(state, [] { WaveSetUp(); }, [] { WaveFrame(); });
}
BENCHMARK(BM_WaveFrame);

// Two 64,000-byte copies (background into the composition buffer, that to
// the screen) and the frame's 600 sines, with the same arguments.
void BM_WaveFrameLimit(benchmark::State& state) {
  int16_t phase = 0;
  RunInIntro(state, [] { WaveSetUp(); }, [&] {
    std::memcpy(Offscreen1, Offscreen3, ScreenBytes);
    double sum = 0;
    for (int y = 0; y < 200; ++y) {
      phase = int16_t(phase + 1);
      sum += std::sin(phase / 40.0) + std::sin(y / 30.0) + std::sin(phase / 20.0);
    }
    benchmark::DoNotOptimize(sum);
    phase = int16_t(phase - 196);
    std::memcpy(DisplayMemory, Offscreen1, ScreenBytes);
  });
}
BENCHMARK(BM_WaveFrameLimit);

// --- Trail -----------------------------------------------------------------

// A frame without its 2 ms wait: the path, then the block's increments.
void BM_TrailFrame(benchmark::State& state) {
  RunInIntro(state, [] { TrailSetUp(); }, [] {
    AdvanceTrailPath();
    IncrementTrailBlock();
  });
}
BENCHMARK(BM_TrailFrame);

// The path alone: its three sines and cosines, which the limit below leaves
// out, so that the frame's ratio can be read as path plus increments.
void BM_TrailPath(benchmark::State& state) {
  RunInIntro(state, [] { TrailSetUp(); }, [] { AdvanceTrailPath(); });
}
BENCHMARK(BM_TrailPath);

// The increments alone, at the places the path takes the block.
void BM_TrailIncrements(benchmark::State& state) {
  std::vector<std::pair<int16_t, int16_t>> path;
  size_t n = 0;
  RunInIntro(state, [&] {
    TrailSetUp();
    for (int i = 0; i < 15000; ++i) {
      AdvanceTrailPath();
      path.emplace_back(BlockX, BlockY);
    }
  }, [&] {
    BlockX = path[n].first;
    BlockY = path[n].second;
    n = n + 1 == path.size() ? 0 : n + 1;
    IncrementTrailBlock();
  });
}
BENCHMARK(BM_TrailIncrements);

// 768 byte increments: the 28x24 block and its four doubly covered columns,
// one row of a tile at a time, at the places the path takes the block (rows
// on the screen only), so that they meet the cache as the frame's do.
void BM_TrailFrameLimit(benchmark::State& state) {
  std::vector<std::pair<int, int>> path;
  size_t n = 0;
  RunInIntro(state, [&] {
    TrailSetUp();
    for (int i = 0; i < 15000; ++i) {
      AdvanceTrailPath();
      path.emplace_back(BlockX, std::clamp<int>(BlockY, 0, 176));
    }
  }, [&] {
    auto [x, y] = path[n];
    n = n + 1 == path.size() ? 0 : n + 1;
    uint8_t* d = DisplayMemory;
    for (int tile = 0; tile < 4; ++tile) {
      int tx = x + (tile == 2 || tile == 3 ? 12 : 0);
      int ty = y + (tile == 1 || tile == 2 ? 12 : 0);
      for (int r = 0; r < 12; ++r) {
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
  RunInIntro(state, [] { ClearBuffer(Offscreen1); }, [&] {
    DrawLine(10, 50, int16_t(10 + length - 1), int16_t(50 + rise), 0, Offscreen1);
  });
  state.counters["per_pixel"] = benchmark::Counter(double(state.iterations()) * double(length),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawLine)->ArgNames({"length", "rise"})->Args({1, 0})->Args({40, 0})->Args({40, 1})->Args({40, 13})->Args({40, 39});

// One fade step: 256 entries read back, stepped and written through the
// adapter's ports.
void BM_FadeStep(benchmark::State& state) {
  unsigned step = 0;
  RunInIntro(state, [] { SavePalette1(); }, [&] {
    FadeStep((step++ & 64) != 0 ? SavedPalette1 : nullptr);
  });
}
BENCHMARK(BM_FadeStep);

}  // namespace
