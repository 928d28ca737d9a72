#include "render/console_escapes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace yex {

namespace {

// YEX_CONSOLE_ESCAPES=0: a console that takes the VT mode but shows the
// sequences instead of acting on them (Wine's on a Unix terminal) is
// written with its own colour attributes, as one without the mode is.
bool EscapesWanted() {
  const char* value = std::getenv("YEX_CONSOLE_ESCAPES");
  return value == nullptr || std::strcmp(value, "0") != 0;
}

}  // namespace

ConsoleEscapes::ConsoleEscapes() {
  const DWORD streams[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  const bool wanted = EscapesWanted();
  for (int i = 0; i < 2; ++i) {
    HANDLE h = GetStdHandle(streams[i]);
    DWORD mode = 0;
    if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) continue;
    DWORD asked = wanted ? mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING
                         : mode & ~DWORD(ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    // An older console refuses the VT mode: the information screen is then
    // written with its attributes (PlainConsoleFor).
    if (asked == mode || !SetConsoleMode(h, asked)) continue;
    saved_[i] = {h, mode};
  }
}

ConsoleEscapes::~ConsoleEscapes() {
  std::fflush(stdout);
  std::fflush(stderr);
  for (const Saved& s : saved_) {
    if (s.handle != nullptr) SetConsoleMode(HANDLE(s.handle), DWORD(s.mode));
  }
}

}  // namespace yex
