// What the terminal host sends: bytes a second for each effect at a large and
// a small terminal, with the frames paced as a live run paces them (35 a
// second), on the virtual clock so that every machine gets the same numbers.
// The goal is under 1 MB/s at 160x50.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/options.h"
#include "front/terminal/halfblock.h"
#include "front/terminal/frame_handoff.h"

namespace {

// The effect runs from the end of the fade-in until the key at 12 s; its
// rate is taken between 3 s and 12 s.
constexpr double kFrom = 3.0, kTo = 12.0;

class ByteCounter final : public yex::FrameSink {
 public:
  ByteCounter(int columns, int rows, yex::term::Palette palette, yex::term::Glyphs glyphs)
      : renderer_(palette, glyphs), pacer_(35) {
    renderer_.Resize(columns, rows);
  }
  void OnRetrace(uint64_t k, const yex::FrameView& frame) override {
    if (!pacer_.Due(k)) return;
    out_.clear();
    renderer_.Render(frame, out_);
    if (out_.empty()) return;
    size_t bytes = out_.size() + 16;  // the synchronized-output brackets
    double t = double(k * yex::kTicksPerRetrace) / double(yex::kTicksPerSecond);
    total_ += bytes;
    size_t second = size_t(t);
    if (perSecond_.size() <= second) perSecond_.resize(second + 1, 0);
    perSecond_[second] += bytes;
    ++frames_;
    if (t >= kFrom && t < kTo) {
      effectBytes_ += bytes;
      ++effectFrames_;
    }
  }
  size_t total_ = 0, effectBytes_ = 0, frames_ = 0, effectFrames_ = 0;
  std::vector<size_t> perSecond_;  // bytes in each second of the run

 private:
  yex::term::HalfBlockRenderer renderer_;
  yex::FramePacer pacer_;
  std::string out_;
};

void BM_TerminalBytes(benchmark::State& state) {
  const auto effect = yex::Effect(state.range(0));
  const int columns = int(state.range(1)), rows = int(state.range(2));
  const auto palette = state.range(3) ? yex::term::Palette::TrueColor : yex::term::Palette::Cube256;
  const auto glyphs = state.range(4) ? yex::term::Glyphs::HalfBlocks : yex::term::Glyphs::Spaces;
  ByteCounter counter(columns, rows, palette, glyphs);
  double seconds = 0;
  for (auto _ : state) {
    yex::IntroOptions intro;
    intro.effect = effect;
    intro.blue = 10;
    intro.seed = 1;
    counter = ByteCounter(columns, rows, palette, glyphs);
    yex::Machine machine(yex::MakeVirtualClock(), yex::ConfigFor(intro));
    machine.AddFrameSink(&counter);
    machine.ScheduleKey(yex::SecondsToTicks(kTo), 0x1C0D);
    machine.Run();
    seconds = double(machine.Now()) / double(yex::kTicksPerSecond);
  }
  state.counters["effect_bytes_per_s"] = double(counter.effectBytes_) / (kTo - kFrom);
  state.counters["effect_frames_per_s"] = double(counter.effectFrames_) / (kTo - kFrom);
  state.counters["run_bytes_per_s"] = double(counter.total_) / seconds;
  state.counters["run_seconds"] = seconds;
  size_t peak = 0;
  for (size_t b : counter.perSecond_) peak = std::max(peak, b);
  state.counters["peak_second_bytes"] = double(peak);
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

}  // namespace
