// The size in character cells of the terminal (or console) a stream writes
// to: false when it writes to none, or the size is not known.
//
// And a console that takes no escape sequences: a Windows console whose VT
// mode could not be set (older ones), which the information screen is
// written to with the console's own colour attributes instead.
#ifndef YEX_RENDER_TERMINAL_CELLS_H
#define YEX_RENDER_TERMINAL_CELLS_H

#include <cstdint>
#include <cstdio>
#include <memory>

namespace yex {

bool TerminalCells(std::FILE* out, int* columns, int* rows);

class PlainConsole {
 public:
  virtual ~PlainConsole() = default;
  // The colours of what follows: a text attribute as the PC has it (its
  // bits are the console's), bit 7 a bright background with iCE colours
  // and blink (which the console has not) otherwise.
  virtual void Select(uint8_t attribute, bool brightBackgrounds) = 0;
  // The console's visible window blank in the attribute's background (the
  // console's own colours for -1), the cursor at its top left; what it
  // showed scrolled up out of it first.
  virtual void Clear(int attribute, bool brightBackgrounds) = 0;
  // A character of code page 437, in the selected colours.
  virtual void Put(uint8_t ch) = 0;
  // The colours the console had.
  virtual void Restore() = 0;
};

// The console `out` writes to when it takes no escape sequences; null for
// a terminal, a console in VT mode, a file or a pipe. Built after the VT
// mode was tried (ConsoleEscapes).
std::unique_ptr<PlainConsole> PlainConsoleFor(std::FILE* out);

// The console attribute of a PC text attribute.
constexpr uint16_t ConsoleAttribute(uint8_t attribute, bool brightBackgrounds) {
  return brightBackgrounds ? attribute : uint16_t(attribute & 0x7F);
}

}  // namespace yex

#endif
