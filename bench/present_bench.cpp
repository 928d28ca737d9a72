// Presentation: 64,000 indices through the colour table into 32-bit pixels,
// against reading the indices and writing the pixels with nothing between.
// BM_Present takes the path this processor is given; BM_Present/PATH each
// path it can take, against BM_PresentLimit/PATH, the limit of a processor
// whose widest instructions are that path's.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "render/present.h"

namespace {

// The indices every benchmark here presents: each of the 256 in turn, 7 apart.
std::vector<uint8_t> Pixels() {
  std::vector<uint8_t> pixels(yex::kFrameBytes);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
  return pixels;
}

void Present(benchmark::State& state, yex::PresentPath path) {
  std::vector<uint8_t> pixels = Pixels();
  std::vector<uint8_t> palette(yex::kPaletteBytes);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i % 64);
  std::vector<uint32_t> out(yex::kFrameBytes);
  yex::FrameView frame{pixels.data(), palette.data(), false};
  for (auto _ : state) {
    yex::PresentFrameWith(path, frame, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(yex::PresentPathName(path));
}

void BM_Present(benchmark::State& state) { Present(state, yex::ChosenPresentPath()); }
BENCHMARK(BM_Present);

// The same while the colour table changes every frame, as in a fade: the
// paths that keep a table of pairs look each pixel up alone there.
void PresentFading(benchmark::State& state, yex::PresentPath path) {
  std::vector<uint8_t> pixels = Pixels();
  std::vector<uint8_t> palettes[2] = {std::vector<uint8_t>(yex::kPaletteBytes),
                                      std::vector<uint8_t>(yex::kPaletteBytes)};
  for (size_t i = 0; i < yex::kPaletteBytes; ++i) {
    palettes[0][i] = uint8_t(i % 64);
    palettes[1][i] = uint8_t(63 - i % 64);
  }
  std::vector<uint32_t> out(yex::kFrameBytes);
  int step = 0;
  for (auto _ : state) {
    yex::FrameView frame{pixels.data(), palettes[step].data(), false};
    yex::PresentFrameWith(path, frame, out.data());
    step ^= 1;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(yex::PresentPathName(path));
}

// What presenting cannot do without: each of the 64,000 indices read and
// each 32-bit pixel written, with nothing looked up between (the index
// widened to a pixel), in the widest vectors the path's processor has.
#define YEX_WIDEN(name, ...)                                                          \
  __VA_ARGS__ void name(const uint8_t* __restrict pixels, uint32_t* __restrict out) { \
    for (int i = 0; i < yex::kFrameBytes; ++i) out[i] = 0xFF000000u | pixels[i];      \
  }
YEX_WIDEN(WidenPlain)
#if defined(__x86_64__)
YEX_WIDEN(WidenAvx2, __attribute__((target("avx2"))))
YEX_WIDEN(WidenAvx512, __attribute__((target("arch=x86-64-v4"))))
#endif
#undef YEX_WIDEN

using WidenFunction = void (*)(const uint8_t*, uint32_t*);

WidenFunction WidenFor(yex::PresentPath path) {
#if defined(__x86_64__)
  if (path == yex::PresentPath::Avx2) return WidenAvx2;
  if (path == yex::PresentPath::Avx512Vbmi) return WidenAvx512;
#endif
  (void)path;
  return WidenPlain;
}

void PresentLimit(benchmark::State& state, yex::PresentPath path) {
  std::vector<uint8_t> pixels = Pixels();
  std::vector<uint32_t> out(yex::kFrameBytes);
  WidenFunction widen = WidenFor(path);
  for (auto _ : state) {
    widen(pixels.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void BM_PresentLimit(benchmark::State& state) { PresentLimit(state, yex::ChosenPresentPath()); }
BENCHMARK(BM_PresentLimit);

const bool registered = [] {
  for (yex::PresentPath path : yex::PresentPaths()) {
    std::string name = yex::PresentPathName(path);
    benchmark::RegisterBenchmark(("BM_Present/" + name).c_str(),
                                 [path](benchmark::State& state) { Present(state, path); });
    benchmark::RegisterBenchmark(("BM_PresentLimit/" + name).c_str(),
                                 [path](benchmark::State& state) { PresentLimit(state, path); });
    benchmark::RegisterBenchmark(("BM_PresentFading/" + name).c_str(),
                                 [path](benchmark::State& state) { PresentFading(state, path); });
  }
  return true;
}();

}  // namespace
