// Recordings of a 30-second run: how many times faster than real time each
// format is made, and how large the result is. Each effect runs until a key
// at 25 s, then fades out and holds the information screen; the recording
// stops at 30 s. rgb24, raw and the PNG frames hold only the graphics
// retraces. GIFs are packed, and the other formats written, on helper
// threads: give the benchmark several cores.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "front/record/recorder.h"
#include "front/record/timeline.h"

namespace {

namespace fs = std::filesystem;

class Counter final : public yex::ViewerSink {
 public:
  void OnGraphics(uint64_t, const yex::FrameView&) override {}
};

enum Kind { kGif, kFrames, kRgb24, kRaw };

void BM_Record(benchmark::State& state, Kind kind, int effect) {
  yex::IntroOptions intro;
  intro.effect = effect;
  intro.blue = 10;
  intro.seed = 0;
  yex::RecordOptions record;
  record.keyAt = 25;
  record.duration = 30;

  yex::TimelineOptions t;
  t.keyAt = record.keyAt;
  t.holdText = kind == kGif ? record.holdText : 0;
  t.duration = record.duration;
  Counter counter;
  yex::TimelineResult run = yex::RunTimeline(intro, t, counter);
  double recorded = double(run.total()) / yex::kRetraceHz;

  char tmpl[] = "/tmp/yex-bench-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  fs::path target = dir / (kind == kGif      ? "run.gif"
                           : kind == kFrames ? "frames"
                           : kind == kRaw    ? "run.raw"
                                             : "run.rgb");
  if (kind == kFrames) {
    record.framesDir = target.string();
  } else {
    record.out = target.string();
  }
  if (kind == kRgb24) record.format = "rgb24";
  if (kind == kRaw) record.format = "raw";

  double seconds = 0;
  uintmax_t bytes = 0;
  for (auto _ : state) {
    fs::remove_all(target);
    auto start = std::chrono::steady_clock::now();
    yex::Record(intro, record);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    bytes = 0;
    if (kind == kFrames) {
      for (const auto& e : fs::directory_iterator(target)) bytes += e.file_size();
    } else {
      bytes = fs::file_size(target);
    }
  }
  fs::remove_all(dir);
  state.counters["recorded_s"] = recorded;
  state.counters["x_realtime"] = recorded / seconds;
  state.counters["MB"] = double(bytes) / 1e6;
}

BENCHMARK_CAPTURE(BM_Record, gif_trail, kGif, yex::EffectNamed("trail"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Record, gif_wave, kGif, yex::EffectNamed("wave"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Record, frames_trail, kFrames, yex::EffectNamed("trail"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Record, frames_wave, kFrames, yex::EffectNamed("wave"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Record, rgb24_trail, kRgb24, yex::EffectNamed("trail"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Record, rgb24_wave, kRgb24, yex::EffectNamed("wave"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Record, raw_trail, kRaw, yex::EffectNamed("trail"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Record, raw_wave, kRaw, yex::EffectNamed("wave"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
