/*
 * Turns text-screen characters and attribute bytes into the byte stream a terminal takes. Console
 * handles one operation at a time: Select settles the colours, then AppendCp437 adds the
 * character. Select calls BbsSgr only when the wanted attribute differs from the one remembered in
 * current_, so that field must always match what was really sent. Finish belongs at the end, since
 * it undoes the colours and the iCE mode the earlier calls left on.
 */
#include "front/door/text.h"

#include "pc/textscreen.h"

namespace yex::door {

namespace {

// Code page 437's upper half in Unicode.
constexpr uint16_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// ANSI numbers red 1 and blue 4; the PC numbers blue 1 and red 4.
int Ansi(uint8_t colour) { return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2); }

}  // namespace

void AppendCp437(uint8_t ch, bool utf8, std::string& out) {
  if (!utf8 || ch < 0x80) {
    out += char(ch);
    return;
  }
  uint16_t u = kUpperHalf[ch - 0x80];
  // The table's values fit in 16 bits, so two or three bytes are enough. 0x80 is U+00C7 and gives
  // C3 87; 0xB0 is U+2591 and gives E2 96 91.
  if (u < 0x800) {
    out += char(0xC0 | u >> 6);
  } else {
    out += char(0xE0 | u >> 12);
    out += char(0x80 | (u >> 6 & 0x3F));
  }
  out += char(0x80 | (u & 0x3F));
}

std::string BbsSgr(uint8_t attribute, bool ice, BrightBackgrounds brights) {
  uint8_t fg = attribute & 0x0F, bg = attribute >> 4 & 0x07;
  const bool high = (attribute & 0x80) != 0;
  // Bit 7: blink, or with iCE colours the bright background, which iCE
  // mode shows for blink; without a way to show it, the dark one.
  const bool brightBg = ice && high && brights == BrightBackgrounds::Aixterm;
  const bool blink = high && (!ice || brights == BrightBackgrounds::IceMode);
  // The leading 0 drops bold, blink and background from the sequence before, which is why a black
  // background can be left out below. Attribute 0x1E becomes ESC[0;1;33;44m: bold, PC colour 6 as
  // ANSI 3, PC blue 1 as ANSI 4.
  std::string s = "\x1b[0";
  if (fg & 8) s += ";1";
  s += ";3";
  s += char('0' + Ansi(fg & 7));
  // Tested before bg != 0, because a bright black background (bg 0 with bit 7) still has to be
  // sent, as 100.
  if (brightBg) {
    s += ";10";
    s += char('0' + Ansi(bg));
  } else if (bg != 0) {
    s += ";4";
    s += char('0' + Ansi(bg));
  }
  if (blink) s += ";5";
  s += 'm';
  return s;
}

void TextWriter::Select(uint8_t attribute, std::string& out) {
  const bool ice = model::TheTextScreen.brightBackgrounds;
  // 0x100 lies above the attribute byte, so the same attribute is sent again when the screen's iCE
  // setting changes. No wanted value equals -1, so the first Select after a reset always sends.
  const int wanted = attribute | (ice ? 0x100 : 0);
  if (current_ == wanted) return;
  // The mode goes out ahead of the first colours that need it, and once only; iceMode_ also tells
  // Finish to switch it off.
  if (ice && (attribute & 0x80) && brights_ == BrightBackgrounds::IceMode && !iceMode_) {
    out += "\x1b[?33h";
    iceMode_ = true;
  }
  out += BbsSgr(attribute, ice, brights_);
  current_ = wanted;
}

void TextWriter::Console(ConsoleOp op, uint8_t ch, uint8_t attribute, std::string& out) {
  switch (op) {
    case ConsoleClear:
      // The clear takes the attribute's background, as the BIOS clear does.
      out += "\x1b[0m";
      // The terminal is at its defaults now; with the old value kept, Select could skip colours
      // that the reset has just removed.
      current_ = -1;
      // Bit 7 counts as background only in iCE colours: 0x87 selects nothing here without them.
      // The colours must be set before the erase, which fills with the current background.
      if ((attribute & (model::TheTextScreen.brightBackgrounds ? 0xF0 : 0x70)) != 0) Select(attribute, out);
      out += "\x1b[2J\x1b[H";
      break;
    case ConsoleChar:
      Select(attribute, out);
      AppendCp437(ch, utf8_, out);
      break;
    case ConsoleLineEnd: out += "\r\n"; break;
    case ConsoleScroll: break;  // the terminal scrolls by itself at the line feed
  }
}

// Bytes go through AppendCp437, so the text is taken as code page 437, not as UTF-8. current_
// stays valid, since no colours are sent.
void TextWriter::Plain(const std::string& text, std::string& out) {
  for (char c : text) {
    if (c == '\n') out += '\r';
    AppendCp437(uint8_t(c), utf8_, out);
  }
}

void TextWriter::Finish(std::string& out) {
  // A second Finish with nothing written in between adds nothing, as both fields are back at their
  // starting values.
  if (current_ != -1) out += "\x1b[0m";
  current_ = -1;
  if (iceMode_) out += kIceModeOff;
  iceMode_ = false;
}

}  // namespace yex::door
