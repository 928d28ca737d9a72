/*
 * Draws frames on a thread of its own, so that a failure there must cross back. The loop waits,
 * takes a frame and draws it; an exception ends the loop and is stored, and the next retrace or
 * mode change handed in rethrows it to its caller.
 */
#include "front/terminal/detail/frame_thread.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "front/terminal/detail/tty.h"

namespace yex::term {

FrameThread::FrameThread(std::function<void()> wake, FramePacer pacer, std::unique_ptr<FrameRenderer> renderer,
                         std::optional<SendWindow> window)
    : wake_(std::move(wake)), frames_([this] { wake_(); }, pacer), screen_(std::move(renderer), window) {}

void FrameThread::Start(std::function<void()> wait) {
  wait_ = std::move(wait);
  thread_ = std::thread([this] { Loop(); });
}

void FrameThread::Stop() {
  if (!thread_.joinable()) return;
  // Set before the wake, so that the woken loop sees it; the other way round, join could wait
  // forever.
  stop_ = true;
  wake_();
  thread_.join();
}

void FrameThread::RethrowFailure() {
  std::exception_ptr failure;
  {
    std::lock_guard lock(failureLock_);
    // The swap leaves null behind, so one failure is thrown once.
    failure.swap(failure_);
  }
  if (failure) std::rethrow_exception(failure);
}

void FrameThread::OnRetrace(uint64_t k, const FrameView& frame) {
  RethrowFailure();
  frames_.OnRetrace(k, frame);
}

void FrameThread::OnModeChange(bool graphics) {
  RethrowFailure();
  frames_.OnModeChange(graphics);
  screen_.SetGraphics(graphics);
}

void FrameThread::Loop() {
  try {
    while (!stop_) {
      wait_();
      // A frame the bytes a second hold back waits for its turn, unless a
      // newer one comes first.
      heldBack_ = frames_.Take(current_) && !screen_.Draw(current_->View());
      if (heldBack_) frames_.Repeat(*current_);
    }
  } catch (...) {
    {
      // Restored under the screen's lock, released before failureLock_ is taken.
      std::lock_guard out(screen_.lock());
      term::RestoreTerminal();
    }
    std::lock_guard lock(failureLock_);
    failure_ = std::current_exception();
  }
}

MachineConfig ConfigForTerminal(const IntroOptions& intro) {
  TerminalShape shape = TerminalSize();
  MachineConfig config = ConfigFor(intro);
  // Clamped before the cast, which would wrap: 300 columns give 255, not 44, and 60 give 80.
  config.textColumns = uint8_t(std::clamp(shape.columns, 80, 255));
  config.textRows = uint8_t(std::clamp(shape.rows, 1, 255));
  return config;
}

void WriteCapturedReport(Machine& machine) {
  if (machine.StdoutCapture().empty()) return;
  std::fputs(machine.StdoutCapture().c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace yex::term
