#include "front/terminal/screen.h"

#include <cmath>

#include "front/terminal/signals.h"
#include "front/terminal/tty.h"

namespace yex::term {

TerminalScreen::TerminalScreen(std::unique_ptr<FrameRenderer> renderer, std::optional<ByteBudget> budget)
    : renderer_(std::move(renderer)), budget_(budget) {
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
  if (!released_) EnterGraphicsScreen();
  renderer_->Invalidate();
}

bool TerminalScreen::Draw(const FrameView& frame) {
  std::lock_guard lock(lock_);
  if (released_ || !graphics_) return true;
  const double now = Seconds(Clock::now());
  heldBack_ = budget_ && !budget_->Allows(now);
  if (heldBack_) return false;
  frame_.clear();
  // Terminals that know synchronized output show the frame whole.
  frame_ += "\x1b[?2026h";
  size_t empty = frame_.size();
  renderer_->Render(frame, frame_);
  if (frame_.size() == empty) return true;
  frame_ += "\x1b[?2026l";
  if (budget_) budget_->Spend(frame_.size(), now);
  WriteAll(frame_.data(), frame_.size());
  return true;
}

int TerminalScreen::RetryMs() const {
  if (!heldBack_ || !budget_) return -1;
  return int(std::ceil(budget_->Wait(Seconds(Clock::now())) * 1000));
}

void TerminalScreen::Fit() {
  TerminalShape shape = TerminalSize();
  std::lock_guard lock(lock_);
  renderer_->Resize(shape);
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
  Fit();
}

void TerminalScreen::DieOf(int sig) {
  lock_.lock();  // held to the end: nothing more is written
  term::DieOf(sig);
}

}  // namespace yex::term
