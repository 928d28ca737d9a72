// The intro shown live on the real clock, by whichever host fits: a window
// where there is a display, the terminal where there is not.
#ifndef YEX_APP_DETAIL_LIVE_H
#define YEX_APP_DETAIL_LIVE_H

#include <CLI/CLI.hpp>

#include "pc/options.h"
#include "front/terminal/terminal_host.h"
#include "front/window/window_host.h"

namespace yex {

struct LiveOptions {
  WindowOptions window;
  TerminalOptions terminal;
};

void AddLiveOptions(CLI::App& app, LiveOptions& options);

// Returns the program's exit code.
int RunLive(const IntroOptions& intro, const LiveOptions& live);

}  // namespace yex

#endif
