// What a terminal run shows, written by one thread at a time: the frames on
// the alternate screen while the adapter is in graphics, the text on the
// main screen, nothing while the program is stopped.
#ifndef YEX_FRONT_TERMINAL_DETAIL_SCREEN_H
#define YEX_FRONT_TERMINAL_DETAIL_SCREEN_H

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "front/terminal/detail/byte_budget.h"
#include "front/terminal/detail/renderer.h"
#include "pc/machine.h"

namespace yex::term {

class TerminalScreen {
 public:
  using Clock = std::chrono::steady_clock;

  // `window`: the bytes a second the frames may take; none for no limit.
  explicit TerminalScreen(std::unique_ptr<FrameRenderer> renderer, std::optional<SendWindow> window = {});

  // Whoever writes to the terminal holds it; the text writer too.
  std::mutex& lock() { return lock_; }

  // The adapter entered or left graphics: the alternate screen, or the main
  // screen back.
  void SetGraphics(bool graphics);
  // The frame, as far as it differs from what the terminal shows; false
  // when the bytes a second hold it back (RetryMs says for how long).
  bool Draw(const FrameView& frame);
  // The terminal's thread: milliseconds until a frame held back may be
  // drawn; -1 when none is.
  int RetryMs();
  // The terminal's size now; the next frame is drawn whole.
  void Fit();

  // Stopped: the terminal as it was found, and nothing drawn.
  void Release();
  // Continued: the terminal ours again, the next frame drawn whole.
  void Retake();

  // Ends the program by `sig` with nothing written halfway.
  [[noreturn]] void DieOf(int sig);

 private:
  static double Seconds(Clock::time_point t);

  std::mutex lock_;  // guards what follows
  MeteredRenderer renderer_;
  bool graphics_ = false;
  bool released_ = false;
  std::string frame_;
};

}  // namespace yex::term

#endif
