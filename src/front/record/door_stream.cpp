#include "front/record/detail/door_stream.h"

#include <algorithm>
#include <memory>

#include "front/door/pacer.h"
#include "front/door/screen.h"
#include "front/door/text.h"
#include "front/record/timeline.h"
#include "pc/frame.h"
#include "pc/machine.h"

namespace yex {

namespace {

constexpr uint16_t kEnter = 0x1C0D;
// As the door: every second retrace at most, 35 frames a second.
constexpr uint64_t kRetracesPerFrame = 2;

double SecondsAt(uint64_t k) { return double(k) * double(kTicksPerRetrace) / double(kTicksPerSecond); }

// The door's line thread on the virtual clock: at each retrace the line's
// newest frame toward the caller's screen, in sends cut where the budget
// ends; the text as it comes. A file has no queue that fills, so
// the line takes exactly its baud rate.
class StreamSink final : public FrameSink, public TextSink {
 public:
  StreamSink(const DoorStreamOptions& options, std::string& out)
      : out_(out),
        screen_(options.utf8 ? door::Colours::TrueColour : door::Colours::Bbs16),
        text_(options.utf8),
        pacer_(options.baud) {}

  void OnRetrace(uint64_t k, const FrameView& frame) override {
    CheckInterrupted();
    const double now = SecondsAt(k);
    if (!started_ || k >= nextRetrace_) {
      started_ = true;
      nextRetrace_ = k + kRetracesPerFrame;
      if (!handedValid_ || !handed_.Same(frame)) {
        handed_.Take(frame);
        handedValid_ = true;
        if (inGraphics_) {
          screen_.SetFrame(handed_.View());
          haveFrame_ = true;
          complete_ = false;
          ++framesBegun_;
        }
      }
    }
    // The line's sends until the next retrace, each when the budget allows
    // it, as the door's line thread wakes for them.
    const double end = SecondsAt(k + 1);
    double at = std::max(lineAt_, now);
    while (inGraphics_ && haveFrame_ && !complete_) {
      at += pacer_.Wait(at);
      if (at >= end) break;
      const size_t allowance = pacer_.Allowance(at);
      if (allowance == 0) {
        at += 1e-6;  // the budget full a rounding error later
        continue;
      }
      std::string chunk;
      complete_ = screen_.Send(allowance, chunk);
      framesShown_ += complete_;
      pacer_.Spend(chunk.size(), at);
      out_ += chunk;
      lineAt_ = at;
    }
  }

  void OnModeChange(bool graphics) override {
    if (graphics) {
      screen_.Invalidate();
      inGraphics_ = true;
    } else if (inGraphics_) {
      screen_.Leave(out_);
      inGraphics_ = false;
    }
    haveFrame_ = false;
    handedValid_ = false;
    started_ = false;
  }

  void OnConsole(ConsoleOp op, uint8_t ch, uint8_t attribute) override { text_.Console(op, ch, attribute, out_); }

  void Finish(const std::string& report) {
    if (inGraphics_) screen_.Leave(out_);
    inGraphics_ = false;
    text_.Plain(report, out_);
    text_.Finish(out_);
  }

  uint64_t framesBegun() const { return framesBegun_; }
  uint64_t framesShown() const { return framesShown_; }

 private:
  std::string& out_;
  door::DoorScreen screen_;
  door::TextWriter text_;
  door::LinePacer pacer_;
  bool started_ = false, handedValid_ = false;
  uint64_t nextRetrace_ = 0;
  FrameCopy handed_;
  bool inGraphics_ = false, haveFrame_ = false, complete_ = true;
  uint64_t framesBegun_ = 0, framesShown_ = 0;
  double lineAt_ = 0;  // the time of the line's last send
};

}  // namespace

DoorStream MakeDoorStream(const IntroOptions& intro, const DoorStreamOptions& options) {
  DoorStream stream;
  // The frame copy and the screen's tables are large: off the stack.
  auto sink = std::make_unique<StreamSink>(options, stream.bytes);
  Machine machine(MakeVirtualClock(), ConfigFor(intro));
  machine.captureStdout = true;
  machine.AddFrameSink(sink.get());
  machine.AddTextSink(sink.get());
  machine.ScheduleKey(SecondsToTicks(options.keyAt), kEnter);
  stream.exitCode = machine.Run();
  stream.runtimeOutput = machine.StdoutCapture();
  sink->Finish(stream.runtimeOutput);
  stream.framesBegun = sink->framesBegun();
  stream.framesShown = sink->framesShown();
  return stream;
}

}  // namespace yex
