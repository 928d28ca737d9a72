/*
 * Switches the POSIX terminal's input to raw modes and back, and writes to and measures its
 * output. SaveTerminal comes first: the raw modes are derived from what it saved, and g_raw tells
 * RestoreTerminal whether there is anything to give back.
 */
#include "front/terminal/detail/tty.h"

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace yex::term {

namespace {

int g_in = -1, g_out = -1;
termios g_saved{};
std::atomic<bool> g_haveSaved{false};
std::atomic<bool> g_raw{false};

}  // namespace

bool SaveTerminal(int inFd, int outFd) {
  if (tcgetattr(inFd, &g_saved) != 0) return false;
  g_in = inFd;
  g_out = outFd;
  g_haveSaved = true;
  return true;
}

static termios RawModes() {
  termios raw = g_saved;
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | IEXTEN);
  // Ctrl+C stays a signal, and NOFLSH keeps that signal from discarding keys typed but not yet
  // read.
  raw.c_lflag |= ISIG | NOFLSH;
  raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void EnterRawMode() {
  if (!g_haveSaved) return;
  termios raw = RawModes();
  // Set before the modes change, so that a restore coming in between still gives them back.
  g_raw = true;
  tcsetattr(g_in, TCSANOW, &raw);
}

void KeepRawMode() {
  termios now{};
  if (!g_raw || tcgetattr(g_in, &now) != 0) return;
  termios raw = RawModes();
  if (now.c_lflag != raw.c_lflag || now.c_iflag != raw.c_iflag) tcsetattr(g_in, TCSANOW, &raw);
}

void RestoreTerminal(bool interrupted) {
  if (interrupted) {
    CancelGraphicsScreen(true);
  } else {
    LeaveGraphicsScreen();
  }
  // The exchange lets only one call restore. TCSADRAIN waits until written output has gone out; an
  // interrupted run does not wait.
  if (g_haveSaved && g_raw.exchange(false)) tcsetattr(g_in, interrupted ? TCSANOW : TCSADRAIN, &g_saved);
}

bool WriteAll(const char* data, unsigned long size) {
  if (g_out < 0) return false;
  while (size > 0) {
    ssize_t n = write(g_out, data, size);
    if (n > 0) {
      data += n;
      size -= (unsigned long)n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{g_out, POLLOUT, 0};
      // A non-blocking output that is full gets up to 100 ms to drain before the next try.
      poll(&p, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

TerminalShape TerminalSize() {
  TerminalShape shape;
  winsize ws{};
  if (g_out >= 0 && ioctl(g_out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    shape.columns = ws.ws_col;
    shape.rows = ws.ws_row;
    shape.cellAspect = CellAspect(ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel);
    shape.xpixel = ws.ws_xpixel;
    shape.ypixel = ws.ws_ypixel;
  }
  return shape;
}

}  // namespace yex::term
