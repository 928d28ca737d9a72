// The thread that draws a terminal run's frames, on every system: the
// intro's frames taken as they come (the latest only), drawn between the
// thread's waits, one held back by the bytes a second drawn when its turn
// comes, and a failure handed on to the intro's thread. How the thread is
// woken and what else it waits for (keys, signals, the console's size) is
// each system's.
#ifndef YEX_FRONT_TERMINAL_DETAIL_FRAME_THREAD_H
#define YEX_FRONT_TERMINAL_DETAIL_FRAME_THREAD_H

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "front/terminal/detail/byte_budget.h"
#include "front/terminal/detail/renderer.h"
#include "front/terminal/detail/screen.h"
#include "pc/latest_frame.h"
#include "pc/machine.h"
#include "pc/options.h"

namespace yex::term {

class FrameThread final : public FrameSink {
 public:
  // `wake`: any thread's call that makes the thread's wait return.
  FrameThread(std::function<void()> wake, FramePacer pacer, std::unique_ptr<FrameRenderer> renderer,
              std::optional<SendWindow> window);
  ~FrameThread() override { Stop(); }
  FrameThread(const FrameThread&) = delete;
  FrameThread& operator=(const FrameThread&) = delete;

  // `wait`: one wait and what came, on the thread; the waiting frame is
  // drawn after each.
  void Start(std::function<void()> wait);
  void Stop();

  std::mutex& output() { return screen_.lock(); }
  TerminalScreen& screen() { return screen_; }

  // A failure on the thread, handed on to the intro's.
  void RethrowFailure();

  void OnRetrace(uint64_t k, const FrameView& frame) override;
  void OnModeChange(bool graphics) override;

  // The thread: the frame last drawn is drawn again, unless a newer one
  // waits.
  void Repeat() { frames_.Repeat(*current_); }
  // The thread: a frame waits for room in the bytes a second.
  bool heldBack() const { return heldBack_; }

 private:
  void Loop();

  std::function<void()> wake_;
  std::function<void()> wait_;
  std::atomic<bool> stop_{false};
  LatestFrameSink frames_;
  std::unique_ptr<FrameCopy> current_ = std::make_unique<FrameCopy>();  // the thread's
  TerminalScreen screen_;
  bool heldBack_ = false;  // the thread's
  std::thread thread_;

  std::mutex failureLock_;
  std::exception_ptr failure_;
};

// The console's writes under the terminal's output lock, so that they never
// interleave with a restore.
class LockedTextSink final : public TextSink {
 public:
  LockedTextSink(TextSink& inner, std::mutex& mutex) : inner_(inner), mutex_(mutex) {}
  void OnTextMode(uint8_t columns, uint8_t rows) override {
    std::lock_guard lock(mutex_);
    inner_.OnTextMode(columns, rows);
  }
  void OnConsole(ConsoleOp op, uint8_t ch, uint8_t attribute) override {
    std::lock_guard lock(mutex_);
    inner_.OnConsole(op, ch, attribute);
  }
  void OnExit(int code) override {
    std::lock_guard lock(mutex_);
    inner_.OnExit(code);
  }

 private:
  TextSink& inner_;
  std::mutex& mutex_;
};

// The text mode a terminal run's intro comes back to: the terminal's size,
// and never narrower than a PC's 80 columns; the text writer cuts what a
// narrower terminal cannot show.
MachineConfig ConfigForTerminal(const IntroOptions& intro);

// The runtime's own report, which would vanish with the alternate screen,
// written once the terminal is back (the machine captured it).
void WriteCapturedReport(Machine& machine);

}  // namespace yex::term

#endif
