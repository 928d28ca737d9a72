#include "front/window/detail/console.h"

#include <windows.h>

namespace yex {

namespace {

// Whether the console is ours alone: Windows opened it as the program
// started from the desktop, and nobody reads it. (Wine's console on a Unix
// terminal looks the same: there the window shows the text screen.)
bool ConsoleOfOurOwn() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace

// The colours need the console's VT mode, which main's ConsoleEscapes sets;
// where it cannot be set, AnsiTextWriter writes with the console's own
// attributes (PlainConsoleFor).
StartingConsole::StartingConsole() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == nullptr || out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) return;
  if (ConsoleOfOurOwn()) {
    FreeConsole();
    return;
  }
  present_ = true;
}

StartingConsole::~StartingConsole() = default;

}  // namespace yex
