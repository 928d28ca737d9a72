#include "render/terminal_cells.h"

#include <io.h>
#include <windows.h>

#include "screen/cp437.h"

namespace yex {

namespace {

HANDLE ConsoleOf(std::FILE* out) {
  int fd = _fileno(out);
  return fd < 0 ? INVALID_HANDLE_VALUE : HANDLE(_get_osfhandle(fd));
}

// The console API behind the stream: what stdio holds is written first, so
// that text and colours stay in order.
class AttributeConsole final : public PlainConsole {
 public:
  AttributeConsole(std::FILE* out, HANDLE console, WORD attributes)
      : out_(out), console_(console), original_(attributes) {}

  void Select(uint8_t attribute, bool brightBackgrounds) override {
    std::fflush(out_);
    SetConsoleTextAttribute(console_, ConsoleAttribute(attribute, brightBackgrounds));
  }

  void Clear(int attribute, bool brightBackgrounds) override {
    std::fflush(out_);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console_, &info)) return;
    SHORT rows = SHORT(info.srWindow.Bottom - info.srWindow.Top + 1);
    // Line feeds from the cursor's row push it and the rows above it up,
    // as the escape sequences' clear does.
    DWORD written = 0;
    WriteConsoleW(console_, L"\r", 1, &written, nullptr);
    for (SHORT i = 0; i < rows; ++i) WriteConsoleW(console_, L"\n", 1, &written, nullptr);
    if (!GetConsoleScreenBufferInfo(console_, &info)) return;
    WORD colours = attribute < 0 ? original_ : ConsoleAttribute(uint8_t(attribute), brightBackgrounds);
    SHORT width = SHORT(info.srWindow.Right - info.srWindow.Left + 1);
    for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
      COORD at{info.srWindow.Left, y};
      FillConsoleOutputCharacterW(console_, L' ', DWORD(width), at, &written);
      FillConsoleOutputAttribute(console_, colours, DWORD(width), at, &written);
    }
    SetConsoleCursorPosition(console_, COORD{info.srWindow.Left, info.srWindow.Top});
    SetConsoleTextAttribute(console_, colours);
  }

  void Put(uint8_t ch) override {
    std::fflush(out_);
    // UTF-16 whatever the console's code page: the glyph code page 437 draws.
    char32_t c = Cp437ToUnicode(ch);
    wchar_t w = c <= 0xFFFF ? wchar_t(c) : L'?';
    DWORD written = 0;
    WriteConsoleW(console_, &w, 1, &written, nullptr);
  }

  void Restore() override {
    std::fflush(out_);
    SetConsoleTextAttribute(console_, original_);
  }

 private:
  std::FILE* out_;
  HANDLE console_;
  WORD original_;
};

}  // namespace

// The console's visible window, not its whole buffer: what the user sees.
bool TerminalCells(std::FILE* out, int* columns, int* rows) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(ConsoleOf(out), &info)) return false;
  int w = info.srWindow.Right - info.srWindow.Left + 1;
  int h = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (w <= 0 || h <= 0) return false;
  *columns = w;
  *rows = h;
  return true;
}

std::unique_ptr<PlainConsole> PlainConsoleFor(std::FILE* out) {
  HANDLE console = ConsoleOf(out);
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleMode(console, &mode) || (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
      !GetConsoleScreenBufferInfo(console, &info)) {
    return nullptr;
  }
  return std::make_unique<AttributeConsole>(out, console, info.wAttributes);
}

}  // namespace yex
