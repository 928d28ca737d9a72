// Windows: the console does not show the intro yet (its keys, its size and
// its modes want a host of their own). Asked for, it says so.
#include <cstdio>

#include "front/terminal/detail/capabilities.h"
#include "front/terminal/terminal_host.h"

namespace yex {

namespace term {

std::string TerminalUnfit() { return "the intro cannot be shown in a console on Windows yet"; }

}  // namespace term

// The console's answer comes from TerminalUnfit, not from here.
bool TerminalAvailable() { return true; }

int RunTerminal(const IntroOptions&, const TerminalOptions&) {
  std::fprintf(stderr, "yexintro: %s; use 'yexintro record' to make a recording\n", term::TerminalUnfit().c_str());
  return 2;
}

}  // namespace yex
