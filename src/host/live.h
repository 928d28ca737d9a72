// The intro shown live on the real clock, by whichever host fits: a window
// where there is a display, the terminal where there is not.
#ifndef YEX_HOST_LIVE_H
#define YEX_HOST_LIVE_H

#include <CLI/CLI.hpp>

#include "host/options.h"

namespace yex {

struct LiveOptions {
  bool terminal = false;  // --terminal
};

void AddLiveOptions(CLI::App& app, LiveOptions& options);

// Returns the program's exit code.
int RunLive(const IntroOptions& intro, const LiveOptions& live);

}  // namespace yex

#endif
