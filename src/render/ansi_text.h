// The information screen written to a terminal as the console writes it:
// characters in their colours, CR LF at line ends, the cursor left after the
// last character. The screen is black as the PC's was, whatever the
// terminal's own background: colour 0 is black, and the clear paints the
// screen in its background. Colours are SGR sequences: the 16 VGA text
// colours as 24-bit colours where the terminal says it has them, otherwise
// the 8 ANSI colours with bold for the bright ones (what ANSI art viewers and
// BBS terminals read, and terminals show bright); none at all under
// NO_COLOR.
//
// On a terminal, the clear first scrolls what the screen showed into the
// scrollback, and a row longer than the terminal is wide is cut at its
// edge, as a window onto an 80-column screen. Characters go out as the
// UTF-8 of what code page 437 draws for them, or where the locale is not
// UTF-8 as the nearest ASCII. A console that takes no escape sequences
// (PlainConsoleFor) gets the same with its own colour attributes.
#ifndef YEX_RENDER_ANSI_TEXT_H
#define YEX_RENDER_ANSI_TEXT_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "pc/machine.h"
#include "render/terminal_cells.h"

namespace yex {

enum class ColorMode { None, Ansi16, TrueColor };

// From NO_COLOR and COLORTERM, as terminals and programs agree on them.
ColorMode ColorModeFromEnvironment();

// What characters the text is written in.
enum class TextChars { Utf8, Ascii };

// UTF-8 where the locale's codeset is (LC_ALL, else LC_CTYPE, else LANG, as
// the C library takes them: "en_US.UTF-8", "C.utf8"), else ASCII: none set
// is the C locale.
TextChars TextCharsFromLocale();

// The 16 text colours as 8-bit RGB, as a VGA shows them (6 is brown).
struct Rgb {
  uint8_t r, g, b;
};
Rgb TextColorRgb(uint8_t colour);

// The SGR sequence that selects a text attribute (foreground, background,
// blink) in the given mode; empty for ColorMode::None. With
// brightBackgrounds, bit 7 is the background's bright bit, not blink.
std::string AttributeSgr(uint8_t attribute, ColorMode mode, bool brightBackgrounds = false);

// `n` in decimal digits at the end of `out`: the numbers of escape
// sequences, written for every cell of a frame without printf.
void AppendNumber(std::string& out, unsigned n);

class AnsiTextWriter final : public TextSink {
 public:
  // Where `out` is a terminal, its size is asked at every clear.
  AnsiTextWriter(std::FILE* out, ColorMode mode, TextChars chars = TextChars::Utf8);
  // The terminal's size, instead of asking it.
  void FitTo(int columns, int rows) { fixed_ = Size{columns, rows}; }

  void OnTextMode(uint8_t columns, uint8_t rows) override;
  void OnConsole(ConsoleOp op, uint8_t ch, uint8_t attribute) override;
  void OnExit(int code) override;
  // Everything written so far ends in the terminal's default colours.
  void Finish();

 private:
  struct Size {
    int columns, rows;
  };
  std::optional<Size> TerminalSize() const;
  void Select(uint8_t attribute);
  void Clear(uint8_t attribute);
  void Char(uint8_t ch, uint8_t attribute);
  void LineEnd();

  std::FILE* out_;
  ColorMode mode_;
  TextChars chars_;
  std::unique_ptr<PlainConsole> plain_;  // a console without escape sequences
  std::optional<Size> fixed_;
  std::optional<Size> terminal_;  // as the last clear found it
  int textColumns_ = 80;          // where the console wraps
  int column_ = 0;                // the console's cursor
  int current_ = -1;              // the attribute the terminal has, -1 its defaults
};

}  // namespace yex

#endif
