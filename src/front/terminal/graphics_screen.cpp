// The graphics screen and the modes its frames need, the same escape
// sequences on every system; the modes themselves and the writes are each
// system's tty file's.
#include <atomic>
#include <cstring>

#include "front/terminal/detail/tty.h"

namespace yex::term {

namespace {

std::atomic<bool> g_graphics{false};
char g_enterModes[256] = "";
char g_leaveModes[256] = "";

void WriteString(const char* s) { WriteAll(s, std::strlen(s)); }

}  // namespace

void SetGraphicsModes(const char* enter, const char* leave) {
  std::strncpy(g_enterModes, enter, sizeof g_enterModes - 1);
  std::strncpy(g_leaveModes, leave, sizeof g_leaveModes - 1);
}

void EnterGraphicsScreen() {
  g_graphics = true;
  WriteString("\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J");
  WriteString(g_enterModes);
}

void LeaveGraphicsScreen() {
  if (!g_graphics.exchange(false)) return;
  WriteString(g_leaveModes);
  WriteString("\x1b[0m\x1b[?25h\x1b[?1049l");
}

bool InGraphicsScreen() { return g_graphics; }

void CancelGraphicsScreen(bool endImage) {
  // CAN ends any control sequence the interrupted write left open.
  WriteString("\x18");
  if (endImage) {
    // The string of an image, which not every terminal ends at CAN.
    if (g_graphics && g_leaveModes[0] != '\0') WriteString("\x1b\\");
    if (g_graphics) WriteString(g_leaveModes);
  }
  WriteString(g_graphics ? "\x1b[0m\x1b[?25h\x1b[?1049l" : "\x1b[0m\x1b[?25h");
  g_graphics = false;
}

double CellAspect(int columns, int rows, int xpixel, int ypixel) {
  // A cell of at least 2x2 pixels, from square to four times as tall.
  if (columns <= 0 || rows <= 0 || xpixel < 2 * columns || ypixel < 2 * rows) return kUsualCellAspect;
  double aspect = (double(ypixel) / rows) / (double(xpixel) / columns);
  return aspect >= 1.0 && aspect <= 4.0 ? aspect : kUsualCellAspect;
}

}  // namespace yex::term
