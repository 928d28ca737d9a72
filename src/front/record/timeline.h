// What a viewer of a run saw, retrace by retrace: the graphics frames as the
// monitor showed them (black while blanked), then the information screen
// held for a while. Retrace 1 is the first frame of every recording.
#ifndef YEX_FRONT_RECORD_TIMELINE_H
#define YEX_FRONT_RECORD_TIMELINE_H

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "pc/machine.h"
#include "pc/options.h"
#include "signals/catcher.h"

namespace yex {

struct TimelineOptions {
  double keyAt = 5.0;
  std::optional<double> breakAt;
  double holdText = 0;             // seconds of the text screen after the run
  std::optional<double> duration;  // a cap on the whole recording
  TextSink* text = nullptr;        // the console's operations as they happen
};

// The information screen as a 640x400 (for 80x25) picture.
struct TextPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
};

class ViewerSink {
 public:
  virtual ~ViewerSink() = default;
  // Retrace `k` (1, 2, ...) of the graphics mode as scanned out.
  virtual void OnGraphics(uint64_t k, const FrameView& frame) = 0;
  // Retrace `k` while the information screen is held.
  virtual void OnText(uint64_t k, const TextPicture& text) {
    (void)k;
    (void)text;
  }
};

struct TimelineResult {
  int exitCode = 0;
  uint64_t graphicsFrames = 0;  // retraces 1..graphicsFrames are graphics
  uint64_t textFrames = 0;      // then this many of the text screen
  uint64_t firstShown = 0;      // the first retrace that was not blanked, 0 if none
  std::string runtimeOutput;    // what the program wrote to standard output
  uint64_t total() const { return graphicsFrames + textFrames; }
};

// Runs the intro on the virtual clock and hands every retrace to `sink`.
// Ends early at the duration cap. Throws Interrupted when a signal asked the
// recording to stop.
TimelineResult RunTimeline(const IntroOptions& intro, const TimelineOptions& options, ViewerSink& sink);

// The program's own report (out of memory) reaches the user on standard
// output, or on standard error when the recording holds standard output.
void PassOnRuntimeOutput(const TimelineResult& result, bool outputIsStdout);

// A run that showed no frame (out of memory at the start) leaves nothing to
// record, and no file is better than one no viewer can open: passes on the
// report, says that nothing was written, and returns the exit code (1 where
// the run had none). The caller commits nothing.
int NothingToRecord(const TimelineResult& result, bool outputIsStdout);

// SIGINT, SIGQUIT, SIGTERM and SIGHUP stop a recording cleanly (its
// temporary files removed) while an InterruptGuard lives, unless they were
// ignored when the program started; SIGPIPE becomes a write error.
struct Interrupted {
  int signal;
};
class InterruptGuard {
 public:
  InterruptGuard();

 private:
  sig::Catcher stops_;
  sig::Ignoring pipe_;
};
// Throws Interrupted when a signal has come.
void CheckInterrupted();
// Runs `body` while an InterruptGuard lives and returns its exit code; a
// signal that stops it (or a failure once one came) gives one message and
// 128 plus the signal.
int RunInterruptible(const std::function<int()>& body);

// A bar on standard error while a recording takes longer than a second, when
// standard error is a terminal; nothing otherwise. Every update also goes to
// the observer, where one is set (the maker page's GIF, which shows it).
class Progress {
 public:
  explicit Progress(uint64_t total);
  ~Progress();
  void Update(uint64_t done);
  void Finish();
  using Observer = void (*)(uint64_t done, uint64_t total);
  static void Observe(Observer observer) { observer_ = observer; }

 private:
  uint64_t total_;
  bool tty_;
  bool shown_ = false;
  double start_;
  double lastDraw_ = 0;
  static inline Observer observer_ = nullptr;
};

}  // namespace yex

#endif
