/*
 * Switches the terminal between graphics and text, and writes each frame in one piece between
 * synchronized output markers. One mutex covers drawing, resizing and switching, so a frame is not
 * mixed with a change of screen. After Release nothing is drawn until Retake.
 */
#include "front/terminal/detail/screen.h"

#include <cmath>

#include "front/terminal/detail/signals.h"
#include "front/terminal/detail/tty.h"

namespace yex::term {

TerminalScreen::TerminalScreen(std::unique_ptr<FrameRenderer> renderer, std::optional<SendWindow> window)
    : renderer_(std::move(renderer), window) {
  Fit();
}

double TerminalScreen::Seconds(Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

void TerminalScreen::SetGraphics(bool graphics) {
  std::lock_guard lock(lock_);
  graphics_ = graphics;
  if (!graphics) {
    LeaveGraphicsScreen();
    return;
  }
  // While released, the graphics screen is not entered here; Retake does it from `graphics_`.
  if (!released_) EnterGraphicsScreen();
  renderer_.renderer().Invalidate();
}

bool TerminalScreen::Draw(const FrameView& frame) {
  std::lock_guard lock(lock_);
  if (released_ || !graphics_) return true;
  // Terminals that know synchronized output show the frame whole.
  static constexpr char kBegin[] = "\x1b[?2026h", kEnd[] = "\x1b[?2026l";
  frame_.assign(kBegin);
  if (!renderer_.Render(frame, Seconds(Clock::now()), frame_, 2 * (sizeof kEnd - 1))) return false;
  // Only the opening marker is there: the renderer added nothing, so nothing is written.
  if (frame_.size() == sizeof kBegin - 1) return true;
  frame_ += kEnd;
  WriteAll(frame_.data(), frame_.size());
  return true;
}

int TerminalScreen::RetryMs() {
  const double wait = renderer_.Retry(Seconds(Clock::now()));
  return wait < 0 ? -1 : int(std::ceil(wait * 1000));
}

void TerminalScreen::Fit() {
  TerminalShape shape = TerminalSize();
  std::lock_guard lock(lock_);
  renderer_.renderer().Resize(shape);
}

void TerminalScreen::Release() {
  std::lock_guard lock(lock_);
  released_ = true;
  RestoreTerminal();
}

void TerminalScreen::Retake() {
  {
    std::lock_guard lock(lock_);
    EnterRawMode();
    if (graphics_) EnterGraphicsScreen();
    released_ = false;
  }
  // Fit takes the lock itself and std::mutex is not recursive, so the block above has to end
  // first.
  Fit();
}

void TerminalScreen::DieOf(int sig) {
  lock_.lock();  // held to the end: nothing more is written
  term::DieOf(sig);
}

}  // namespace yex::term
