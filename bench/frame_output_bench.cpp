// One GIF frame and one terminal frame of each effect: what the recorder and
// the terminal host spend on a frame the intro has drawn. The frames are 64
// consecutive ones of a real run, taken once, then encoded in a loop.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "effect_frames.h"
#include "files/output_file.h"
#include "front/record/detail/gif_writer.h"
#include "front/record/detail/images.h"
#include "pc/options.h"
#include "front/terminal/detail/halfblock.h"

namespace {

using yexbench::EffectFrames;
using yexbench::Frame;

// A frame through the writer with one helper thread packing: the packing
// takes longest, so this is what a frame's packing costs, by our own coder
// or by giflib's (other bytes, as ours clears its table at other places;
// the same frames, as RecorderTest.GifCodersDrawEveryFrame checks).
void BM_GifFrame(benchmark::State& state, int effect, yex::GifPacking packing) {
  const std::vector<Frame>& frames = EffectFrames(effect);
  yex::OutputFile out("/dev/null");
  yex::RecordedImage image;
  yex::FrameView first{frames[0].pixels.data(), frames[0].palette.data(), false};
  yex::GraphicsImage(first, image);
  yex::GifWriter gif(out, 640, 480, image.table, 1, packing);
  size_t i = 0;
  for (auto _ : state) {
    const Frame& f = frames[i++ % frames.size()];
    yex::GraphicsImage(yex::FrameView{f.pixels.data(), f.palette.data(), false}, image);
    gif.AddFrame(image, 2);
  }
  gif.Finish();
}
BENCHMARK_CAPTURE(BM_GifFrame, trail, yex::EffectNamed("trail"), yex::GifPacking::Own)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GifFrame, wave, yex::EffectNamed("wave"), yex::GifPacking::Own)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GifFrame, trail_giflib, yex::EffectNamed("trail"), yex::GifPacking::Giflib)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GifFrame, wave_giflib, yex::EffectNamed("wave"), yex::GifPacking::Giflib)
    ->Unit(benchmark::kMicrosecond);

void BM_TerminalFrame(benchmark::State& state, int effect) {
  const std::vector<Frame>& frames = EffectFrames(effect);
  yex::term::HalfBlockRenderer renderer(yex::term::Palette::TrueColor);
  renderer.Resize(160, 50);
  std::string bytes;
  size_t i = 0, total = 0;
  for (auto _ : state) {
    const Frame& f = frames[i++ % frames.size()];
    bytes.clear();
    renderer.Render(yex::FrameView{f.pixels.data(), f.palette.data(), false}, bytes);
    total += bytes.size();
  }
  state.counters["bytes"] = benchmark::Counter(double(total) / double(state.iterations()));
}
BENCHMARK_CAPTURE(BM_TerminalFrame, trail, yex::EffectNamed("trail"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TerminalFrame, wave, yex::EffectNamed("wave"))->Unit(benchmark::kMicrosecond);

// What a terminal frame cannot do without: its cells encoded from the
// frame at the terminal's size, the same 64 frames as the renderer scaled
// them, in turn, so that the same cells change and the same bytes go out.
// The scaled pixels are handed over where they lie (swapped in, not
// copied): the renderer scales into its own, and copies none.
void BM_TerminalFrameLimit(benchmark::State& state, int effect) {
  const std::vector<Frame>& frames = EffectFrames(effect);
  yex::term::HalfBlockRenderer renderer(yex::term::Palette::TrueColor);
  renderer.Resize(160, 50);
  std::vector<std::vector<uint32_t>> scaled;
  std::string bytes;
  for (const Frame& f : frames) {
    renderer.Render(yex::FrameView{f.pixels.data(), f.palette.data(), false}, bytes);
    scaled.push_back(renderer.Pixels());
  }
  size_t i = 0, total = 0;
  for (auto _ : state) {
    bytes.clear();
    renderer.RenderPixels(scaled[i++ % scaled.size()], bytes);
    total += bytes.size();
  }
  state.counters["bytes"] = benchmark::Counter(double(total) / double(state.iterations()));
}
BENCHMARK_CAPTURE(BM_TerminalFrameLimit, trail, yex::EffectNamed("trail"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TerminalFrameLimit, wave, yex::EffectNamed("wave"))->Unit(benchmark::kMicrosecond);

}  // namespace
