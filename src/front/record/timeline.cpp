/*
 * Plays the intro on a virtual clock and numbers what a viewer would see from retrace 1: graphics
 * frames pass through the Collector to the sink as the machine produces them, then one picture of
 * the final text screen is repeated for the hold time. A caught signal takes effect where
 * CheckInterrupted polls for it, once per retrace, and travels as an exception up to
 * RunInterruptible, which turns it into a message and an exit code. The progress bar alone reads
 * the wall clock, so its timing does not reach the recorded frames.
 */
#include "front/record/timeline.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>
#include <unistd.h>

#include "files/output_file.h"
#include "render/textscreen_render.h"
#include "pc/textscreen.h"
#include "pc/adapter.h"

namespace yex {

namespace {

// Leaves the run at the duration cap.
struct CapReached {};

class Collector final : public FrameSink {
 public:
  Collector(ViewerSink& sink, uint64_t cap) : sink_(sink), cap_(cap) {}
  void OnRetrace(uint64_t, const FrameView& frame) override {
    CheckInterrupted();
    // Tested before counting: with a cap of 70, retraces 1 to 70 reach the sink and the 71st
    // throws with the count still at 70. The count thus never passes the cap, which the
    // subtraction in RunTimeline relies on.
    if (count_ >= cap_) throw CapReached{};
    ++count_;
    // The count is already at least 1 here, so 0 is free to mean that no unblanked frame has come.
    if (firstShown_ == 0 && !frame.blanked) firstShown_ = count_;
    sink_.OnGraphics(count_, frame);
  }
  uint64_t count() const { return count_; }
  uint64_t firstShown() const { return firstShown_; }

 private:
  ViewerSink& sink_;
  uint64_t cap_;
  uint64_t count_ = 0;
  uint64_t firstShown_ = 0;
};

}  // namespace

TimelineResult RunTimeline(const IntroOptions& intro, const TimelineOptions& options, ViewerSink& sink) {
  uint64_t cap = options.duration ? SecondsToRetraces(*options.duration) : UINT64_MAX;
  TimelineResult result;
  Collector collector(sink, cap);
  bool capped = false;
  {
    // The machine lives only in this block, so its captured output is copied out before the block
    // ends. The collector is declared outside and outlives it.
    Machine machine(MakeVirtualClock(), ConfigFor(intro));
    machine.AddFrameSink(&collector);
    machine.captureStdout = true;
    if (options.text != nullptr) machine.AddTextSink(options.text);
    machine.ScheduleKey(SecondsToTicks(options.keyAt), 0x1C0D);  // Enter
    if (options.breakAt) machine.ScheduleBreak(SecondsToTicks(*options.breakAt));
    try {
      result.exitCode = machine.Run();
    } catch (const CapReached&) {
      capped = true;
    }
    result.runtimeOutput = machine.StdoutCapture();
  }
  result.graphicsFrames = collector.count();
  result.firstShown = collector.firstShown();
  // The hold follows only a run that ended by itself in text mode with its text screen active.
  if (capped || model::TheAdapter.graphics || !model::TheTextScreen.active) return result;

  uint64_t hold = SecondsToRetraces(options.holdText);
  // Compares with the room left instead of adding, since a sum could overflow when the cap is
  // UINT64_MAX. With a cap of 700, 650 graphics frames and a hold of 140, 50 remain.
  if (hold > cap - result.graphicsFrames) hold = cap - result.graphicsFrames;
  if (hold == 0) return result;
  TextPicture text;
  RenderTextScreen(model::TheTextScreen, true, text.argb, &text.width, &text.height);
  for (uint64_t i = 1; i <= hold; ++i) {
    CheckInterrupted();
    sink.OnText(result.graphicsFrames + i, text);
  }
  result.textFrames = hold;
  return result;
}

void PassOnRuntimeOutput(const TimelineResult& result, bool outputIsStdout) {
  if (result.runtimeOutput.empty()) return;
  std::fputs(result.runtimeOutput.c_str(), outputIsStdout ? stderr : stdout);
}

int NothingToRecord(const TimelineResult& result, bool outputIsStdout) {
  PassOnRuntimeOutput(result, outputIsStdout);
  std::fprintf(stderr, "yexintro: %s; nothing was written\n",
               result.exitCode != 0 ? "the run ended before its first frame" : "the recording would hold no frame");
  return result.exitCode != 0 ? result.exitCode : 1;
}

// The signals that stop a recording: Ctrl-C, Ctrl-\, kill, a closed terminal.
// A call they interrupt is not taken up again: a write blocked on a reader
// that never reads gives way to them.
InterruptGuard::InterruptGuard()
    : stops_({SIGINT, SIGQUIT, SIGTERM, SIGHUP}, sig::CatchOptions{.restart = false}), pipe_(SIGPIPE) {}

void CheckInterrupted() {
  if (int sig = sig::LastCaught(); sig != 0) throw Interrupted{sig};
}

// What was written in place (a pipe, a device, standard output) went out
// and cannot be taken back; everything else was removed. On a terminal,
// the key's echo (^C) is taken off its line first.
static int ReportInterrupted(int sig) {
  std::vector<std::string> cut = TakeCutShortOutputs();
  if ((sig == SIGINT || sig == SIGQUIT) && isatty(STDERR_FILENO)) std::fputs("\r\x1b[K", stderr);
  if (cut.empty()) {
    std::fprintf(stderr, "yexintro: interrupted; nothing was written\n");
  } else {
    std::string names;
    for (const std::string& name : cut) names += (names.empty() ? "" : " and ") + name;
    std::fprintf(stderr, "yexintro: interrupted; what was written to %s is cut short\n", names.c_str());
  }
  // Ctrl-C, signal 2, gives 130.
  return 128 + sig;
}

int RunInterruptible(const std::function<int()>& body) {
  // Stands outside the try so that it still lives while the handlers run.
  InterruptGuard guard;
  (void)TakeCutShortOutputs();  // only what this run leaves counts
  try {
    return body();
  } catch (const Interrupted& e) {
    return ReportInterrupted(e.signal);
  } catch (const std::exception&) {
    // What failed once a signal came failed of it: a write it cut short,
    // ffmpeg stopped by the same Ctrl-C.
    if (sig::LastCaught() == 0) throw;
    return ReportInterrupted(sig::LastCaught());
  }
}

static double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Progress::Progress(uint64_t total) : total_(total), tty_(isatty(STDERR_FILENO) != 0), start_(WallSeconds()) {}

Progress::~Progress() { Finish(); }

static void FormatTime(char* buf, size_t size, double seconds) {
  // Rounds to the nearest second before splitting, so 59.6 gives 1:00 and not 0:60.
  long s = long(seconds + 0.5);
  std::snprintf(buf, size, "%ld:%02ld", s / 60, s % 60);
}

void Progress::Update(uint64_t done) {
  if (observer_ != nullptr) observer_(done, total_);
  if (!tty_ || total_ == 0) return;
  double now = WallSeconds();
  double elapsed = now - start_;
  if (elapsed < 1.0 || now - lastDraw_ < 0.1) return;
  lastDraw_ = now;
  shown_ = true;
  constexpr int kWidth = 30;
  int filled = int(double(done) / double(total_) * kWidth);
  if (filled > kWidth) filled = kWidth;
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '-';
  bar[kWidth] = 0;
  // Assumes the pace so far holds: 300 of 1200 frames in 10 seconds leaves 30. At zero frames
  // there is no pace to divide by.
  double left = done > 0 ? elapsed * double(total_ - done) / double(done) : 0;
  char e[48], l[48];
  FormatTime(e, sizeof e, elapsed);
  FormatTime(l, sizeof l, left);
  std::fprintf(stderr, "\r[%s] %llu/%llu frames, %s elapsed, %s left ", bar, (unsigned long long)done,
               (unsigned long long)total_, e, l);
  std::fflush(stderr);
}

void Progress::Finish() {
  // Makes a second call harmless: the destructor's call does not erase a line printed after an
  // explicit Finish.
  if (!shown_) return;
  shown_ = false;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
}

}  // namespace yex
