// The signals a terminal run handles (resize, suspend, continue, break and
// the ends), taken off every thread and handed on as bytes through a pipe,
// so that the terminal's thread polls them with its other inputs and no
// thread is ever interrupted by a handler.
#ifndef YEX_FRONT_TERMINAL_SIGNALS_H
#define YEX_FRONT_TERMINAL_SIGNALS_H

#include <atomic>
#include <csignal>
#include <thread>

#include "front/terminal/pipe.h"

namespace yex::term {

// SIGTERM, SIGHUP and SIGQUIT: the program is to end now.
bool EndsTheProgram(int sig);

// Gives the terminal back and lets `sig` end the program as it would have
// without us.
[[noreturn]] void DieOf(int sig);

// The handled signals blocked in every thread (set it up before starting
// any) and taken by one thread of its own with sigwait; the mask as it was
// once it goes.
class SignalScope {
 public:
  SignalScope();
  ~SignalScope();
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;

  // Readable when a signal is waiting.
  int fd() const { return pipe_.fd(); }
  // The next signal that came, if one is waiting.
  bool Next(int* sig) const;
  // Blocks until the next signal.
  int Wait() const;

 private:
  sigset_t previousMask_{};
  Pipe pipe_;
  std::atomic<bool> stopping_{false};
  std::thread waiter_;
};

}  // namespace yex::term

#endif
