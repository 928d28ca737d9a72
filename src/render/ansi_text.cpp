#include "render/ansi_text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "pc/textscreen.h"
#include "render/terminal_cells.h"
#include "screen/cp437.h"

namespace yex {

ColorMode ColorModeFromEnvironment() {
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor != nullptr && noColor[0] != '\0') return ColorMode::None;
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColorMode::TrueColor;
  }
  return ColorMode::Ansi16;
}

TextChars TextCharsFromLocale() {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    locale = value != nullptr ? value : "";
    if (!locale.empty()) break;
  }
  // The codeset follows the dot ("en_US.UTF-8", "C.utf8", "de_DE.utf-8@euro"),
  // or is the whole name (macOS's "UTF-8").
  size_t dot = locale.find('.');
  std::string codeset = locale.substr(dot == std::string::npos ? 0 : dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  for (char& c : codeset) c = char(std::tolower(static_cast<unsigned char>(c)));
  return codeset == "utf-8" || codeset == "utf8" ? TextChars::Utf8 : TextChars::Ascii;
}

Rgb TextColorRgb(uint8_t colour) {
  static const Rgb kColors[16] = {
      {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
      {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
      {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
  };
  return kColors[colour & 15];
}

// The PC's colour bits are blue 1, green 2, red 4; ANSI's are red 1, green 2,
// blue 4.
static int AnsiIndex(uint8_t colour) { return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2); }

void AppendNumber(std::string& out, unsigned n) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = char('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) out += digits[--count];
}

std::string AttributeSgr(uint8_t attribute, ColorMode mode, bool brightBackgrounds) {
  if (mode == ColorMode::None) return {};
  uint8_t fg = attribute & 0x0F;
  uint8_t bg = (attribute >> 4) & (brightBackgrounds ? 0x0F : 0x07);
  bool blink = (attribute & 0x80) != 0 && !brightBackgrounds;
  std::string s = "\x1b[0";
  char buf[48];
  if (mode == ColorMode::TrueColor) {
    Rgb c = TextColorRgb(fg), b = TextColorRgb(bg);
    std::snprintf(buf, sizeof buf, ";38;2;%d;%d;%d;48;2;%d;%d;%d", c.r, c.g, c.b, b.r, b.g, b.b);
  } else {
    // Bold for a bright foreground (what ANSI art viewers and BBS terminals
    // read); a bright background, with iCE colours, as 100..107.
    std::snprintf(buf, sizeof buf, "%s;%d;%d", fg & 8 ? ";1" : "", 30 + AnsiIndex(fg & 7),
                  (bg & 8 ? 100 : 40) + AnsiIndex(bg & 7));
  }
  s += buf;
  if (blink) s += ";5";
  s += "m";
  return s;
}

AnsiTextWriter::AnsiTextWriter(std::FILE* out, ColorMode mode, TextChars chars)
    : out_(out), mode_(mode), chars_(chars), plain_(PlainConsoleFor(out)) {}

std::optional<AnsiTextWriter::Size> AnsiTextWriter::TerminalSize() const {
  if (fixed_) return fixed_;
  Size size{};
  if (!TerminalCells(out_, &size.columns, &size.rows)) return std::nullopt;
  return size;
}

void AnsiTextWriter::Select(uint8_t attribute) {
  bool bright = model::TheTextScreen.brightBackgrounds;
  int wanted = attribute | (bright ? 0x100 : 0);
  if (mode_ == ColorMode::None || current_ == wanted) return;
  if (plain_) {
    plain_->Select(attribute, bright);
  } else {
    std::fputs(AttributeSgr(attribute, mode_, bright).c_str(), out_);
  }
  current_ = wanted;
}

// The clear takes the background of the attribute, as the BIOS clear does.
void AnsiTextWriter::Clear(uint8_t attribute) {
  terminal_ = TerminalSize();
  column_ = 0;
  if (plain_) {
    bool colours = mode_ != ColorMode::None;
    plain_->Clear(colours ? attribute : -1, model::TheTextScreen.brightBackgrounds);
    current_ = colours ? attribute | (model::TheTextScreen.brightBackgrounds ? 0x100 : 0) : -1;
    return;
  }
  if (mode_ != ColorMode::None) {
    std::fputs("\x1b[0m", out_);
    current_ = -1;
  }
  if (!terminal_) {
    Select(attribute);
    std::fputs("\x1b[2J\x1b[H", out_);
    return;
  }
  // What the terminal showed goes up into its scrollback, as the lines a
  // program writes do: from the cursor's row, as many line feeds as the
  // screen has rows push that row and those above it out. The screen is
  // blank then, so the erase is one that no terminal pushes again.
  std::fputc('\r', out_);
  for (int i = 0; i < terminal_->rows; ++i) std::fputc('\n', out_);
  Select(attribute);
  std::fputs("\x1b[H\x1b[J", out_);
}

void AnsiTextWriter::Char(uint8_t ch, uint8_t attribute) {
  if (!terminal_ || column_ < terminal_->columns) {
    Select(attribute);
    if (plain_) {
      plain_->Put(ch);
    } else if (chars_ == TextChars::Utf8) {
      std::fputs(Cp437ToUtf8(ch), out_);
    } else {
      std::fputc(Cp437ToAscii(ch), out_);
    }
  }
  // The console wraps at its own width; the row ends there on the terminal
  // too, which cuts what lies beyond its edge.
  if (++column_ >= textColumns_) LineEnd();
}

void AnsiTextWriter::LineEnd() {
  std::fputs("\r\n", out_);
  std::fflush(out_);
  column_ = 0;
}

void AnsiTextWriter::OnTextMode(uint8_t columns, uint8_t rows) {
  (void)rows;  // the terminal scrolls by itself at the line feed
  textColumns_ = columns;
}

void AnsiTextWriter::OnConsole(ConsoleOp op, uint8_t ch, uint8_t attribute) {
  switch (op) {
    case ConsoleClear: Clear(attribute); break;
    case ConsoleChar: Char(ch, attribute); break;
    case ConsoleLineEnd: LineEnd(); break;
    case ConsoleScroll: break;  // the terminal scrolls by itself at the line feed
  }
}

void AnsiTextWriter::Finish() {
  if (current_ != -1) {
    if (plain_) {
      plain_->Restore();
    } else {
      std::fputs("\x1b[0m", out_);
    }
  }
  current_ = -1;
  std::fflush(out_);
}

void AnsiTextWriter::OnExit(int code) {
  (void)code;
  Finish();
}

}  // namespace yex
