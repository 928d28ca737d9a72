// What a terminal run shows, written by one thread at a time: the frames on
// the alternate screen while the adapter is in graphics, the text on the
// main screen, nothing while the program is stopped.
#ifndef YEX_FRONT_TERMINAL_SCREEN_H
#define YEX_FRONT_TERMINAL_SCREEN_H

#include <mutex>
#include <string>

#include "front/terminal/halfblock.h"
#include "pc/machine.h"

namespace yex::term {

class TerminalScreen {
 public:
  TerminalScreen(Palette palette, Glyphs glyphs);

  // Whoever writes to the terminal holds it; the text writer too.
  std::mutex& lock() { return lock_; }

  // The adapter entered or left graphics: the alternate screen, or the main
  // screen back.
  void SetGraphics(bool graphics);
  // The frame, as far as it differs from what the terminal shows.
  void Draw(const FrameView& frame);
  // The terminal's size now; the next frame is drawn whole.
  void Fit();

  // Stopped: the terminal as it was found, and nothing drawn.
  void Release();
  // Continued: the terminal ours again, the next frame drawn whole.
  void Retake();

  // Ends the program by `sig` with nothing written halfway.
  [[noreturn]] void DieOf(int sig);

 private:
  std::mutex lock_;  // guards what follows
  HalfBlockRenderer renderer_;
  bool graphics_ = false;
  bool released_ = false;
  std::string frame_;
};

}  // namespace yex::term

#endif
