// --quantize: a 320x200 picture of many colours made into 16, which the
// intro waits for before its screen changes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "sc5/quantize.h"

namespace {

// Smooth shading with fine detail over it, as a photograph has.
yex::RgbaImage Photograph() {
  yex::RgbaImage image;
  image.width = 320;
  image.height = 200;
  image.kind = "RGB";
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      double detail = 20 * std::sin(x * 0.7) * std::cos(y * 0.9);
      image.rgba.push_back(uint8_t(std::lround(std::fmin(255, std::fmax(0, x * 0.7 + detail)))));
      image.rgba.push_back(uint8_t(std::lround(std::fmin(255, std::fmax(0, y * 1.2 - detail)))));
      image.rgba.push_back(uint8_t((x * y / 97) % 256));
      image.rgba.push_back(255);
    }
  }
  return image;
}

void BM_Quantize(benchmark::State& state) {
  yex::RgbaImage image = Photograph();
  yex::ColourLevels levels = state.range(0) == 6 ? yex::ColourLevels::Vga6 : yex::ColourLevels::Msx3;
  for (auto _ : state) {
    std::vector<std::string> notes;
    yex::IndexedImage made = yex::QuantizeImage(image, levels, "'bench.png'", notes);
    benchmark::DoNotOptimize(made.pixels.data());
  }
}
BENCHMARK(BM_Quantize)->ArgName("bits")->Arg(6)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
