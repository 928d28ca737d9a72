// Ctrl-Z and the continue after it: the terminal given back while the
// program is stopped and taken again once it goes on; and for a while after,
// the terminal's modes watched, since a shell that continues us may set the
// modes it saved after we set ours.
#ifndef YEX_FRONT_TERMINAL_DETAIL_SUSPENSION_H
#define YEX_FRONT_TERMINAL_DETAIL_SUSPENSION_H

#include <chrono>
#include <functional>

#include "front/terminal/detail/screen.h"
#include "front/terminal/detail/signals.h"

namespace yex::term {

class Suspension {
 public:
  using Clock = std::chrono::steady_clock;

  Suspension(TerminalScreen& screen, const SignalScope& signals) : screen_(screen), signals_(signals) {}

  // Ctrl-Z: stops the program by SIGTSTP with the terminal given back, and
  // takes it again once continued. A signal that comes meanwhile goes to
  // `other`.
  void Suspend(const std::function<void(int)>& other);
  // Continued after a stop from outside (SIGSTOP): the terminal ours again.
  void Resume();

  // How long a poll may wait before Watch is due; -1 for as long as it
  // likes. Closely for a second after a continue, loosely while keys are
  // still wanted (they would come echoed and by the line otherwise).
  int WatchMs(bool keysWanted, Clock::time_point now) const;
  void Watch(bool keysWanted, Clock::time_point now);

 private:
  TerminalScreen& screen_;
  const SignalScope& signals_;
  Clock::time_point settleUntil_{};
};

}  // namespace yex::term

#endif
