// Presentation: 64,000 indices through the colour table into 32-bit pixels,
// against the plain 256,000-byte write it cannot do without.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/present.h"

namespace {

void BM_Present(benchmark::State& state) {
  std::vector<uint8_t> pixels(yex::kFrameBytes);
  std::vector<uint8_t> palette(yex::kPaletteBytes);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i % 64);
  std::vector<uint32_t> out(yex::kFrameBytes);
  yex::FrameView frame{pixels.data(), palette.data(), false};
  for (auto _ : state) {
    yex::PresentFrame(frame, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Present);

void BM_PresentLimit(benchmark::State& state) {
  std::vector<uint32_t> out(yex::kFrameBytes);
  uint32_t v = 0;
  for (auto _ : state) {
    std::memset(out.data(), int(++v & 0xFF), out.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PresentLimit);

}  // namespace
