// The console's modes and screens on Windows, and giving them back: its
// input and output modes and both code pages as we found them, the cursor
// shown, the main screen, the default colours. The console takes the same
// escape sequences as a terminal once its VT mode is on.
#include <windows.h>

#include <atomic>

#include "front/terminal/detail/tty.h"
#include "front/terminal/detail/tty_windows.h"

namespace yex::term {

namespace {

HANDLE g_in = INVALID_HANDLE_VALUE, g_out = INVALID_HANDLE_VALUE;
DWORD g_inMode = 0, g_outMode = 0;
UINT g_inCodePage = 0, g_outCodePage = 0;
std::atomic<bool> g_haveSaved{false};
std::atomic<bool> g_raw{false};

}  // namespace

// The descriptors are the C runtime's; the console is the standard handles'.
bool SaveTerminal(int, int) {
  g_in = GetStdHandle(STD_INPUT_HANDLE);
  g_out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!GetConsoleMode(g_in, &g_inMode) || !GetConsoleMode(g_out, &g_outMode)) return false;
  g_inCodePage = GetConsoleCP();
  g_outCodePage = GetConsoleOutputCP();
  g_haveSaved = true;
  return true;
}

// Escape sequences out and UTF-8 both ways; keys one at a time, unechoed,
// the cursor and function keys as the terminal's sequences; Ctrl+C still
// the console's event (the catcher's SIGINT), as ISIG keeps it a signal on
// POSIX. False when the console refuses the VT mode.
bool EnterConsoleModes() {
  if (!g_haveSaved) return false;
  if (!SetConsoleMode(g_out, g_outMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  g_raw = true;
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  EnterRawMode();
  return true;
}

void EnterRawMode() {
  if (!g_haveSaved || !g_raw) return;
  DWORD raw = (g_inMode & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT)) | ENABLE_PROCESSED_INPUT |
              ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_WINDOW_INPUT;
  SetConsoleMode(g_in, raw);
}

void KeepRawMode() {}

void RestoreTerminal(bool interrupted) {
  if (interrupted) {
    CancelGraphicsScreen(false);
  } else {
    LeaveGraphicsScreen();
  }
  if (g_haveSaved && g_raw.exchange(false)) {
    SetConsoleMode(g_in, g_inMode);
    SetConsoleMode(g_out, g_outMode);
    SetConsoleCP(g_inCodePage);
    SetConsoleOutputCP(g_outCodePage);
  }
}

bool WriteAll(const char* data, unsigned long size) {
  if (g_out == INVALID_HANDLE_VALUE) return false;
  while (size > 0) {
    DWORD n = 0;
    if (!WriteFile(g_out, data, DWORD(size), &n, nullptr) || n == 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

ConsoleKey KeyOfRecord(const INPUT_RECORD& record) {
  ConsoleKey key;
  if (record.EventType != KEY_EVENT) return key;
  const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
  const DWORD state = k.dwControlKeyState;
  key.down = k.bKeyDown;
  key.unit = char16_t(k.uChar.UnicodeChar);
  key.alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  key.ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  return key;
}

// The console's window in cells; a cell's shape is not known to it.
TerminalShape TerminalSize() {
  TerminalShape shape;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (g_out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(g_out, &info)) {
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (columns > 0 && rows > 0) {
      shape.columns = columns;
      shape.rows = rows;
    }
  }
  return shape;
}

}  // namespace yex::term
