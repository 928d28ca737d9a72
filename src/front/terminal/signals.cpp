#include "front/terminal/detail/signals.h"

#include <csignal>

#include "front/terminal/detail/tty.h"

namespace yex::term {

bool EndsTheProgram(int sig) { return sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT; }

void DieOf(int sig) {
  RestoreTerminal();
  sig::DieOf(sig);
}

SignalScope::SignalScope() : catcher_({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH}) {}

SignalScope::~SignalScope() {
  // A signal that came after the run stopped still counts: an end is an
  // end; the rest no longer matter.
  catcher_.Restore();
  int sig;
  while (Next(&sig)) {
    if (EndsTheProgram(sig)) DieOf(sig);
  }
}

int SignalScope::Wait(int timeoutMs) const {
  int sig = catcher_.Wait(timeoutMs);
  return sig != 0 ? sig : SIGCONT;  // none in time, or cannot wait: as if continued
}

}  // namespace yex::term
