/*
 * Switches on escape sequences for the output and error consoles, keeping the modes it read for
 * the destructor.
 */
#include "render/console_escapes.h"

#include <cstdio>
#include <windows.h>

namespace yex {

ConsoleEscapes::ConsoleEscapes() {
  const DWORD streams[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 2; ++i) {
    HANDLE h = GetStdHandle(streams[i]);
    DWORD mode = 0;
    // A stream redirected to a file or pipe has no console mode; its slot keeps a null handle,
    // which the destructor skips.
    if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) continue;
    if (!SetConsoleMode(h, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) continue;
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
