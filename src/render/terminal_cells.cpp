/*
 * Asks the system for the window size of the terminal behind a stream; on failure or a zero size
 * the outputs stay untouched.
 */
#include "render/terminal_cells.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace yex {

bool TerminalCells(std::FILE* out, int* columns, int* rows) {
  int fd = fileno(out);
  winsize ws{};
  if (fd < 0 || !isatty(fd) || ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  *columns = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

// A terminal takes escape sequences.
std::unique_ptr<PlainConsole> PlainConsoleFor(std::FILE*) { return nullptr; }

}  // namespace yex
