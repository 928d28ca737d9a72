// What the terminal host sends: bytes a second for each effect at a large and
// a small terminal, with the frames paced as a live run paces them (35 a
// second), on the virtual clock so that every machine gets the same numbers.
// The goal is under 1 MB/s at 160x50 for half blocks, and at most 1.5 MB in
// the busiest second for the pixel modes (sixel, kitty, in each of their
// forms), fades included, at 160x50 cells of 10x20 pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/options.h"
#include "front/terminal/detail/byte_budget.h"
#include "front/terminal/detail/halfblock.h"
#include "pc/latest_frame.h"
#include "front/terminal/detail/kitty.h"
#include "front/terminal/detail/renderer.h"
#include "front/terminal/detail/sixel.h"

namespace {

// The effect runs from the end of the fade-in until the key at 12 s; its
// rate is taken between 3 s and 12 s.
constexpr double kFrom = 3.0, kTo = 12.0;

class ByteCounter final : public yex::FrameSink {
 public:
  // The half blocks.
  ByteCounter(int columns, int rows, yex::term::Palette palette, yex::term::Glyphs glyphs)
      : renderer_(yex::term::MakeBlockRenderer(palette, glyphs), std::nullopt), pacer_(35) {
    yex::term::TerminalShape shape;
    shape.columns = columns;
    shape.rows = rows;
    renderer_.renderer().Resize(shape);
  }
  // A pixel mode, with the live run's bytes a second.
  ByteCounter(std::unique_ptr<yex::term::FrameRenderer> renderer, const yex::term::TerminalShape& shape)
      : renderer_(std::move(renderer), yex::term::SendWindow(yex::term::kPixelBytesPerSecond)), pacer_(35) {
    renderer_.renderer().Resize(shape);
  }
  void OnRetrace(uint64_t k, const yex::FrameView& frame) override {
    double t = double(k * yex::kTicksPerRetrace) / double(yex::kTicksPerSecond);
    // A frame held back goes at the first retrace it fits, as the live
    // run's retry does (to within a retrace).
    const bool retryDue = renderer_.Retry(t) == 0;
    if (!pacer_.Due(k) && !retryDue) return;
    out_.clear();
    const auto start = std::chrono::steady_clock::now();
    const bool rendered = renderer_.Render(frame, t, out_, 16);
    renderNs_ += double(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    ++renders_;
    if (!rendered) return;
    if (out_.empty()) return;
    size_t bytes = out_.size() + 16;  // the synchronized-output brackets
    total_ += bytes;
    size_t second = size_t(t);
    if (perSecond_.size() <= second) perSecond_.resize(second + 1, 0);
    perSecond_[second] += bytes;
    ++frames_;
    if (k < 64) ++fadeInFrames_;
    if (t >= kFrom && t < kTo) {
      effectBytes_ += bytes;
      ++effectFrames_;
    }
  }
  size_t total_ = 0, effectBytes_ = 0, frames_ = 0, effectFrames_ = 0;
  size_t fadeInFrames_ = 0;        // of the 32 the fade-in's 64 retraces could show
  double renderNs_ = 0;            // the time the renderer took, over all its frames
  size_t renders_ = 0;             // frames given to it, sent or held back
  std::vector<size_t> perSecond_;  // bytes in each second of the run

 private:
  yex::term::MeteredRenderer renderer_;
  yex::FramePacer pacer_;
  std::string out_;
};

// Runs the intro on the virtual clock into `counter` and reports what it
// counted.
void RunAndReport(benchmark::State& state, int effect, const std::function<ByteCounter()>& make) {
  ByteCounter counter = make();
  double seconds = 0;
  for (auto _ : state) {
    yex::IntroOptions intro;
    intro.effect = effect;
    intro.blue = 10;
    intro.seed = 1;
    counter = make();
    yex::Machine machine(yex::MakeVirtualClock(), yex::ConfigFor(intro));
    machine.AddFrameSink(&counter);
    machine.ScheduleKey(yex::SecondsToTicks(kTo), 0x1C0D);
    machine.Run();
    seconds = double(machine.Now()) / double(yex::kTicksPerSecond);
  }
  state.counters["effect_bytes_per_s"] = double(counter.effectBytes_) / (kTo - kFrom);
  state.counters["effect_frames_per_s"] = double(counter.effectFrames_) / (kTo - kFrom);
  state.counters["run_bytes_per_s"] = double(counter.total_) / seconds;
  state.counters["run_frames_per_s"] = double(counter.frames_) / seconds;
  state.counters["fade_in_frames"] = double(counter.fadeInFrames_);
  state.counters["run_seconds"] = seconds;
  size_t peak = 0;
  for (size_t b : counter.perSecond_) peak = std::max(peak, b);
  state.counters["peak_second_bytes"] = double(peak);
  state.counters["ns_per_frame"] = counter.renders_ > 0 ? counter.renderNs_ / double(counter.renders_) : 0;
}

void BM_TerminalBytes(benchmark::State& state) {
  const int effect = yex::EffectNamed(state.range(0) == 1 ? "trail" : "wave");
  const int columns = int(state.range(1)), rows = int(state.range(2));
  const auto palette = state.range(3) ? yex::term::Palette::TrueColor : yex::term::Palette::Cube256;
  const auto glyphs = state.range(4) ? yex::term::Glyphs::HalfBlocks : yex::term::Glyphs::Spaces;
  RunAndReport(state, effect, [&] { return ByteCounter(columns, rows, palette, glyphs); });
}

// effect (1 trail, 2 wave), columns, rows, 24-bit colour, half blocks (or
// the coloured spaces of a terminal without UTF-8)
BENCHMARK(BM_TerminalBytes)
    ->ArgNames({"effect", "cols", "rows", "truecolor", "halfblocks"})
    ->Args({1, 160, 50, 1, 1})
    ->Args({2, 160, 50, 1, 1})
    ->Args({1, 80, 25, 1, 1})
    ->Args({2, 80, 25, 1, 1})
    ->Args({1, 160, 50, 0, 1})
    ->Args({2, 160, 50, 0, 1})
    ->Args({1, 160, 50, 1, 0})
    ->Args({2, 160, 50, 1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The pixel modes at 160x50 cells of 10x20 pixels (a 1600x1000 window):
// effect (1 trail, 2 wave), mode (0 sixel, 1 kitty), form (0 the one
// xterm and kitty draw right: transparent sixel bands, kitty edits in
// place; 1 the one every terminal draws right: opaque sixel bands, kitty
// images replaced whole). ns_per_frame is the renderer's time for a frame
// (encoding, and the frames the bytes a second hold back).
void BM_TerminalPixelBytes(benchmark::State& state) {
  const int effect = yex::EffectNamed(state.range(0) == 1 ? "trail" : "wave");
  yex::term::TerminalShape shape;
  shape.columns = 160;
  shape.rows = 50;
  shape.xpixel = 1600;
  shape.ypixel = 1000;
  const bool kitty = state.range(1) != 0;
  const bool safe = state.range(2) != 0;
  RunAndReport(state, effect, [&] {
    std::unique_ptr<yex::term::FrameRenderer> r;
    if (kitty) {
      auto k = std::make_unique<yex::term::KittyRenderer>(yex::term::CellSize{});
      k->SetWhole(safe);
      r = std::move(k);
    } else {
      auto sixel = std::make_unique<yex::term::SixelRenderer>(yex::term::CellSize{});
      sixel->SetOpaque(safe);
      r = std::move(sixel);
    }
    return ByteCounter(std::move(r), shape);
  });
}
BENCHMARK(BM_TerminalPixelBytes)
    ->ArgNames({"effect", "kitty", "safe"})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({1, 1, 0})
    ->Args({2, 1, 0})
    ->Args({1, 0, 1})
    ->Args({2, 0, 1})
    ->Args({1, 1, 1})
    ->Args({2, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
