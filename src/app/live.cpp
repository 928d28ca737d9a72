#include "app/live.h"

#include <cstdio>

namespace yex {

void AddLiveOptions(CLI::App& app, LiveOptions& options) {
  AddWindowOptions(app, options.window);
  AddTerminalOptions(app, options.terminal);
}

int RunLive(const IntroOptions& intro, const LiveOptions& live) {
  if (!live.terminal.force) {
    std::string why;
    if (DisplayAvailable(&why)) {
      std::optional<int> code = RunWindow(intro, live.window, &why);
      if (code) return *code;
    }
    if (!TerminalAvailable()) {
      std::fprintf(stderr, "yexintro: %s, and this is not a terminal; use 'yexintro record' to make a recording\n",
                   why.c_str());
      return 2;
    }
    if (std::string unfit = term::TerminalUnfit(); !unfit.empty()) {
      std::fprintf(stderr, "yexintro: %s, and %s; use 'yexintro record' to make a recording\n", why.c_str(),
                   unfit.c_str());
      return 2;
    }
    std::fprintf(stderr, "yexintro: %s; showing the intro in the terminal\n", why.c_str());
  } else if (!TerminalAvailable()) {
    std::fprintf(stderr, "yexintro: --terminal needs standard input and output to be a terminal; "
                         "use 'yexintro record' to make a recording\n");
    return 2;
  }
  return RunTerminal(intro, live.terminal);
}

}  // namespace yex
