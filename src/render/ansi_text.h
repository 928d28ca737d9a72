// The information screen written to a terminal as the console writes it:
// clear, characters in their colours, CR LF at line ends, the cursor left
// after the last character. Colours are SGR sequences: the 16 VGA text
// colours as 24-bit colours where the terminal says it has them, the 16 ANSI
// colours otherwise, none at all under NO_COLOR. Background 0 is the
// terminal's own background. Characters go out as the UTF-8 of what code
// page 437 draws for them.
#ifndef YEX_RENDER_ANSI_TEXT_H
#define YEX_RENDER_ANSI_TEXT_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "pc/machine.h"

namespace yex {

enum class ColorMode { None, Ansi16, TrueColor };

// From NO_COLOR and COLORTERM, as terminals and programs agree on them.
ColorMode ColorModeFromEnvironment();

// The 16 text colours as 8-bit RGB, as a VGA shows them (6 is brown).
struct Rgb {
  uint8_t r, g, b;
};
Rgb TextColorRgb(uint8_t colour);

// The SGR sequence that selects a text attribute (foreground, background,
// blink) in the given mode; empty for ColorMode::None. With
// brightBackgrounds, bit 7 is the background's bright bit, not blink.
std::string AttributeSgr(uint8_t attribute, ColorMode mode, bool brightBackgrounds = false);

class AnsiTextWriter final : public TextSink {
 public:
  AnsiTextWriter(std::FILE* out, ColorMode mode) : out_(out), mode_(mode) {}
  void OnConsole(ConsoleOp op, uint8_t ch, uint8_t attribute) override;
  void OnExit(int code) override;
  // Everything written so far ends in the terminal's default colours.
  void Finish();

 private:
  void Select(uint8_t attribute);
  std::FILE* out_;
  ColorMode mode_;
  int current_ = -1;  // the attribute the terminal has, -1 its defaults
};

}  // namespace yex

#endif
