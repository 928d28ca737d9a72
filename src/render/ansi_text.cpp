#include "render/ansi_text.h"

#include <cstdlib>
#include <cstring>

#include "pc/textscreen.h"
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

Rgb TextColorRgb(uint8_t colour) {
  static const Rgb kColors[16] = {
      {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
      {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
      {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
      {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
  };
  return kColors[colour & 15];
}

// The PC's colour bits are blue 1, green 2, red 4; ANSI's are red 1, green 2,
// blue 4.
static int AnsiIndex(uint8_t colour) { return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2); }

std::string AttributeSgr(uint8_t attribute, ColorMode mode, bool brightBackgrounds) {
  if (mode == ColorMode::None) return {};
  uint8_t fg = attribute & 0x0F;
  uint8_t bg = (attribute >> 4) & (brightBackgrounds ? 0x0F : 0x07);
  bool blink = (attribute & 0x80) != 0 && !brightBackgrounds;
  std::string s = "\x1b[0";
  char buf[48];
  if (mode == ColorMode::TrueColor) {
    Rgb c = TextColorRgb(fg);
    std::snprintf(buf, sizeof buf, ";38;2;%d;%d;%d", c.r, c.g, c.b);
    s += buf;
    if (bg != 0) {
      Rgb b = TextColorRgb(bg);
      std::snprintf(buf, sizeof buf, ";48;2;%d;%d;%d", b.r, b.g, b.b);
      s += buf;
    }
  } else {
    std::snprintf(buf, sizeof buf, ";%d", (fg & 8 ? 90 : 30) + AnsiIndex(fg));
    s += buf;
    if (bg != 0) {
      std::snprintf(buf, sizeof buf, ";%d", (bg & 8 ? 100 : 40) + AnsiIndex(bg));
      s += buf;
    }
  }
  if (blink) s += ";5";
  s += "m";
  return s;
}

void AnsiTextWriter::Select(uint8_t attribute) {
  bool bright = model::TheTextScreen.brightBackgrounds;
  int wanted = attribute | (bright ? 0x100 : 0);
  if (mode_ == ColorMode::None || current_ == wanted) return;
  std::fputs(AttributeSgr(attribute, mode_, bright).c_str(), out_);
  current_ = wanted;
}

void AnsiTextWriter::OnConsole(ConsoleOp op, uint8_t ch, uint8_t attribute) {
  switch (op) {
    case ConsoleClear:
      // The clear takes the background of the attribute, as the BIOS clear does.
      if (mode_ != ColorMode::None) {
        std::fputs("\x1b[0m", out_);
        current_ = -1;
        if ((attribute & (model::TheTextScreen.brightBackgrounds ? 0xF0 : 0x70)) != 0) Select(attribute);
      }
      std::fputs("\x1b[2J\x1b[H", out_);
      break;
    case ConsoleChar:
      Select(attribute);
      std::fputs(Cp437ToUtf8(ch), out_);
      break;
    case ConsoleLineEnd:
      std::fputs("\r\n", out_);
      std::fflush(out_);
      break;
    case ConsoleScroll:
      break;  // the terminal scrolls by itself at the line feed
  }
}

void AnsiTextWriter::Finish() {
  if (current_ != -1) std::fputs("\x1b[0m", out_);
  current_ = -1;
  std::fflush(out_);
}

void AnsiTextWriter::OnExit(int code) {
  (void)code;
  Finish();
}

}  // namespace yex
