#include "front/window/console.h"

#include <cstdio>
#include <windows.h>

namespace yex {

namespace {

// Whether the console is ours alone: Windows opened it as the program
// started from the desktop, and nobody reads it.
bool ConsoleOfOurOwn() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace

StartingConsole::StartingConsole() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == nullptr || out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) return;
  if (ConsoleOfOurOwn()) {
    FreeConsole();
    return;
  }
  if (!SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return;
  savedMode_ = mode;
  present_ = true;
}

StartingConsole::~StartingConsole() {
  if (!present_) return;
  std::fflush(stdout);
  SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), DWORD(savedMode_));
}

}  // namespace yex
