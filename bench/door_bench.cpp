// What the door sends down a caller's line: bytes a second against the cap
// the baud rate sets (ten bits a byte), and how many frames the caller is
// shown, for each effect at 9,600, 38,400 and 115,200 baud and with no cap,
// on the virtual clock so that every machine gets the same numbers. The
// sender works as the session's does: the newest frame at most every second
// retrace, sent as far as the line's budget allows, the rest dropped. The
// effect runs from the end of the fade-in to the key at 12 s; its rates are
// taken between 3 s and 12 s.
//
// And what a frame costs the door's CPU: picking the looks and writing the
// changes, for frames of the running effects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "front/door/pacer.h"
#include "front/door/screen.h"
#include "pc/frame.h"
#include "pc/machine.h"
#include "pc/options.h"

namespace {

constexpr double kFrom = 3.0, kTo = 12.0;

double Seconds(uint64_t retrace) { return double(retrace * yex::kTicksPerRetrace) / double(yex::kTicksPerSecond); }

class DoorWire final : public yex::FrameSink {
 public:
  DoorWire(long baud, yex::door::Colours colours) : pacer_(baud), screen_(colours) { screen_.Invalidate(); }

  void OnRetrace(uint64_t k, const yex::FrameView& frame) override {
    const double t = Seconds(k);
    if (k >= nextFrame_) {
      pending_.Take(frame);
      havePending_ = true;
      nextFrame_ = k + 2;
    }
    for (;;) {
      size_t allowance = pacer_.Allowance(t);
      if (allowance == 0) break;
      if (havePending_) {
        screen_.SetFrame(pending_.View());
        havePending_ = false;
        complete_ = false;
        if (InEffect(t)) ++framesBegun_;
      }
      if (complete_) break;
      out_.clear();
      complete_ = screen_.Send(allowance, out_);
      if (complete_ && InEffect(t)) ++framesShown_;
      pacer_.Spend(out_.size(), t);
      Count(k, out_.size());
    }
  }

  double effectBytesPerSecond() const { return double(effectBytes_) / (kTo - kFrom); }
  double framesShownPerSecond() const { return double(framesShown_) / (kTo - kFrom); }
  double framesBegunPerSecond() const { return double(framesBegun_) / (kTo - kFrom); }
  // The most bytes in any second of the run (a window sliding by retraces).
  size_t PeakSecond() const {
    size_t peak = 0, window = 0;
    const size_t span = size_t(yex::kRetraceHz);
    for (size_t i = 0; i < perRetrace_.size(); ++i) {
      window += perRetrace_[i];
      if (i >= span) window -= perRetrace_[i - span];
      peak = std::max(peak, window);
    }
    return peak;
  }
  uint64_t cells() const { return screen_.cellsWritten(); }

 private:
  static bool InEffect(double t) { return t >= kFrom && t < kTo; }
  void Count(uint64_t k, size_t bytes) {
    if (perRetrace_.size() <= k) perRetrace_.resize(k + 1, 0);
    perRetrace_[k] += bytes;
    if (InEffect(Seconds(k))) effectBytes_ += bytes;
  }

  yex::door::LinePacer pacer_;
  yex::door::DoorScreen screen_;
  yex::FrameCopy pending_;
  bool havePending_ = false, complete_ = true;
  uint64_t nextFrame_ = 0;
  std::string out_;
  std::vector<size_t> perRetrace_;
  size_t effectBytes_ = 0;
  uint64_t framesShown_ = 0, framesBegun_ = 0;
};

yex::IntroOptions Intro(int effect) {
  yex::IntroOptions intro;
  intro.effect = effect;
  intro.blue = 10;
  intro.seed = 1;
  return intro;
}

void BM_DoorBytes(benchmark::State& state) {
  const int effect = yex::EffectNamed(state.range(0) == 1 ? "trail" : "wave");
  const long baud = long(state.range(1));
  const auto colours = state.range(2) ? yex::door::Colours::Palette : yex::door::Colours::Bbs16;
  std::unique_ptr<DoorWire> wire;
  for (auto _ : state) {
    wire = std::make_unique<DoorWire>(baud, colours);
    yex::Machine machine(yex::MakeVirtualClock(), yex::ConfigFor(Intro(effect)));
    machine.AddFrameSink(wire.get());
    machine.ScheduleKey(yex::SecondsToTicks(kTo), 0x1C0D);
    machine.Run();
  }
  state.counters["cap_bytes_per_s"] = baud > 0 ? double(baud) / 10 : 0;
  state.counters["effect_bytes_per_s"] = wire->effectBytesPerSecond();
  state.counters["peak_second_bytes"] = double(wire->PeakSecond());
  state.counters["frames_shown_per_s"] = wire->framesShownPerSecond();
  state.counters["frames_begun_per_s"] = wire->framesBegunPerSecond();
}

// effect (1 trail, 2 wave), baud (0: no cap), the caller's palette set
BENCHMARK(BM_DoorBytes)
    ->ArgNames({"effect", "baud", "palette"})
    ->Args({1, 9600, 0})
    ->Args({2, 9600, 0})
    ->Args({1, 38400, 0})
    ->Args({2, 38400, 0})
    ->Args({1, 115200, 0})
    ->Args({2, 115200, 0})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({2, 115200, 1})
    ->Args({2, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Frames of the running effect, every second retrace from 3 s on.
std::vector<yex::FrameCopy> EffectFrames(int effect, int count) {
  struct Keep final : yex::FrameSink {
    std::vector<yex::FrameCopy> frames;
    uint64_t from = yex::SecondsToRetraces(kFrom);
    size_t count = 0;
    void OnRetrace(uint64_t k, const yex::FrameView& frame) override {
      if (k >= from && (k - from) % 2 == 0 && frames.size() < count) {
        frames.emplace_back();
        frames.back().Take(frame);
      }
    }
  } keep;
  keep.count = size_t(count);
  yex::Machine machine(yex::MakeVirtualClock(), yex::ConfigFor(Intro(effect)));
  machine.AddFrameSink(&keep);
  machine.ScheduleKey(yex::SecondsToTicks(kFrom + count * 2.0 / yex::kRetraceHz + 0.1), 0x1C0D);
  machine.Run();
  return keep.frames;
}

// One frame through the door with no cap: looks picked, changes written.
void BM_DoorFrame(benchmark::State& state) {
  const int effect = yex::EffectNamed(state.range(0) == 1 ? "trail" : "wave");
  const auto colours = yex::door::Colours(state.range(1));
  std::vector<yex::FrameCopy> frames = EffectFrames(effect, 70);
  yex::door::DoorScreen screen(colours);
  std::string out;
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    screen.SetFrame(frames[i++ % frames.size()].View());
    out.clear();
    screen.Send(yex::door::LinePacer::kUnlimited, out);
    bytes += out.size();
  }
  state.counters["bytes_per_frame"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}

// effect, colours (0 the 16, 1 the caller's palette, 2 24-bit)
BENCHMARK(BM_DoorFrame)
    ->ArgNames({"effect", "colours"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({1, 2})
    ->Args({2, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
