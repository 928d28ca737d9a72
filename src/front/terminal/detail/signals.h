// The signals a terminal run handles (resize, suspend, continue, break and
// the ends), handed on as bytes through a pipe, so that the terminal's
// thread polls them with its other inputs.
#ifndef YEX_FRONT_TERMINAL_DETAIL_SIGNALS_H
#define YEX_FRONT_TERMINAL_DETAIL_SIGNALS_H

#include "signals/catcher.h"

namespace yex::term {

// SIGTERM, SIGHUP and SIGQUIT: the program is to end now.
bool EndsTheProgram(int sig);

// Gives the terminal back and lets `sig` end the program as it would have
// without us.
[[noreturn]] void DieOf(int sig);

// The handled signals caught while it lives; the dispositions as they were
// once it goes, and an end that came meanwhile acted on.
class SignalScope {
 public:
  SignalScope();
  ~SignalScope();
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;

  // Not caught when it was ignored at the start.
  bool Catches(int sig) const { return catcher_.Catches(sig); }
  // Readable when a signal is waiting.
  int fd() const { return catcher_.fd(); }
  // The next signal that came, if one is waiting.
  bool Next(int* sig) const { return catcher_.Next(sig); }
  // Blocks until the next signal, or for at most `timeoutMs` when that is
  // not negative; SIGCONT when none came in time or it cannot wait.
  int Wait(int timeoutMs = -1) const;

 private:
  sig::Catcher catcher_;
};

}  // namespace yex::term

#endif
