/*
 * Registers the terminal flag and checks for a terminal, while RunTerminal only prints a message
 * and returns 2.
 */
#include "host/terminal_host.h"

#include <unistd.h>

#include "host/headless.h"

namespace yex {

void AddTerminalOptions(CLI::App& app, TerminalOptions& options) {
  app.add_flag("--terminal", options.force, "Show the intro in this terminal, even where a window could open");
}

// Both ends must be a terminal, so redirecting either one gives false.
bool TerminalAvailable() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

int RunTerminal(const IntroOptions&, const TerminalOptions&) {
  std::fprintf(stderr, "yexintro: the terminal host is not built in\n");
  return 2;
}

}  // namespace yex
