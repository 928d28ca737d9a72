// The console's events a terminal run handles on Windows: Ctrl+C and
// Ctrl+Break (SIGINT, the break), the console closing (SIGHUP), logging
// off and shutting down (SIGTERM). There is no suspend, continue or
// resize signal: the size is watched instead.
#include <csignal>

#include "front/terminal/detail/signals.h"
#include "front/terminal/detail/tty.h"

namespace yex::term {

bool EndsTheProgram(int sig) { return sig == SIGTERM || sig == SIGHUP; }

void DieOf(int sig) {
  RestoreTerminal();
  sig::DieOf(sig);
}

SignalScope::SignalScope() : catcher_({SIGINT, SIGTERM, SIGHUP}) {}

SignalScope::~SignalScope() {
  catcher_.Restore();
  int sig;
  while (Next(&sig)) {
    if (EndsTheProgram(sig)) DieOf(sig);
  }
}

// 0 when none came in time.
int SignalScope::Wait(int timeoutMs) const { return catcher_.Wait(timeoutMs); }

}  // namespace yex::term
