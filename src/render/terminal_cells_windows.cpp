#include "render/terminal_cells.h"

#include <io.h>
#include <windows.h>

namespace yex {

// The console's visible window, not its whole buffer: what the user sees.
bool TerminalCells(std::FILE* out, int* columns, int* rows) {
  int fd = _fileno(out);
  if (fd < 0) return false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(HANDLE(_get_osfhandle(fd)), &info)) return false;
  int w = info.srWindow.Right - info.srWindow.Left + 1;
  int h = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (w <= 0 || h <= 0) return false;
  *columns = w;
  *rows = h;
  return true;
}

}  // namespace yex
