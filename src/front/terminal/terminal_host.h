// The intro in a terminal: the frame as coloured half-blocks (coloured
// spaces without UTF-8), on the real clock, the information screen left on
// the main screen.
#ifndef YEX_FRONT_TERMINAL_TERMINAL_HOST_H
#define YEX_FRONT_TERMINAL_TERMINAL_HOST_H

#include <CLI/CLI.hpp>

#include "front/terminal/detail/capabilities.h"
#include "pc/options.h"

namespace yex {

struct TerminalOptions {
  bool force = false;                                      // --terminal
  double maxFps = 35;                                      // --terminal-fps: at most this many frames a second
  term::GraphicsMode graphics = term::GraphicsMode::Auto;  // --terminal-graphics
};

void AddTerminalOptions(CLI::App& app, TerminalOptions& options);

// Standard input and output are both a terminal.
bool TerminalAvailable();

// Runs the intro in the terminal; returns the exit code. A terminal that
// cannot show it (term::TerminalUnfit) gets one line, and exit code 2.
int RunTerminal(const IntroOptions& intro, const TerminalOptions& terminal);

}  // namespace yex

#endif
