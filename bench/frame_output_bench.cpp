// One GIF frame and one terminal frame of each effect: what the recorder and
// the terminal host spend on a frame the intro has drawn. The frames are 64
// consecutive ones of a real run, taken once, then encoded in a loop.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "files/output_file.h"
#include "front/record/detail/gif_writer.h"
#include "front/record/detail/images.h"
#include "pc/options.h"
#include "front/terminal/detail/halfblock.h"
#include "pc/adapter.h"
#include "pc/effect_frames.h"
#include "vga/buffers.h"

namespace {

struct Frame {
  std::vector<uint8_t> pixels, palette;
};

// 64 effect frames, one a retrace apart, as a viewer saw them.
const std::vector<Frame>& Frames(int effect) {
  static std::vector<Frame> frames[3];
  std::vector<Frame>& out = frames[int(effect)];
  if (!out.empty()) return out;
  yex::MachineConfig config;
  config.effect = effect;
  // Seven 2 ms trail frames go by in a retrace; a wave-lines frame waits for one.
  long perRetrace = effect == yex::EffectNamed("trail") ? 7 : 1;
  yex::RunEffectFrames(config, 64 * perRetrace, [&](long n) {
    if (n % perRetrace != 0) return;
    out.push_back(
        {{DisplayMemory, DisplayMemory + ScreenBytes}, {model::TheAdapter.palette, model::TheAdapter.palette + 768}});
  });
  return out;
}

// A frame through the writer with one helper thread packing: the packing
// takes longest, so this is what a frame's packing costs, by our own coder
// or by giflib's (the same bytes).
void BM_GifFrame(benchmark::State& state, int effect, yex::GifPacking packing) {
  const std::vector<Frame>& frames = Frames(effect);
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
  const std::vector<Frame>& frames = Frames(effect);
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

// The half-block encoding alone: the same 64 frames, each already at the
// terminal's size (as the renderer scaled them), encoded in turn, so that
// the same cells change and the same bytes go out.
void BM_TerminalFrameLimit(benchmark::State& state, int effect) {
  const std::vector<Frame>& frames = Frames(effect);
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
