#include "front/terminal/screen.h"

#include "front/terminal/signals.h"
#include "front/terminal/tty.h"

namespace yex::term {

TerminalScreen::TerminalScreen(Palette palette, Glyphs glyphs) : renderer_(palette, glyphs) { Fit(); }

void TerminalScreen::SetGraphics(bool graphics) {
  std::lock_guard lock(lock_);
  graphics_ = graphics;
  if (!graphics) {
    LeaveGraphicsScreen();
    return;
  }
  if (!released_) EnterGraphicsScreen();
  renderer_.Invalidate();
}

void TerminalScreen::Draw(const FrameView& frame) {
  std::lock_guard lock(lock_);
  if (released_ || !graphics_) return;
  frame_.clear();
  // Terminals that know synchronized output show the frame whole.
  frame_ += "\x1b[?2026h";
  size_t empty = frame_.size();
  renderer_.Render(frame, frame_);
  if (frame_.size() == empty) return;
  frame_ += "\x1b[?2026l";
  WriteAll(frame_.data(), frame_.size());
}

void TerminalScreen::Fit() {
  TerminalShape shape = TerminalSize();
  std::lock_guard lock(lock_);
  renderer_.Resize(shape.columns, shape.rows, shape.cellAspect);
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
