// Text for the caller's terminal: code page 437 as it is, or as UTF-8, and
// the information screen's colours as ANSI-BBS codes (bold for the bright
// foregrounds, the 8 backgrounds, and the bright ones of iCE colours as
// the terminal takes them).
#ifndef YEX_FRONT_DOOR_TEXT_H
#define YEX_FRONT_DOOR_TEXT_H

#include <cstdint>
#include <string>

#include "runtime/platform.h"

namespace yex::door {

// A character of code page 437: the byte, or its Unicode character in UTF-8.
void AppendCp437(uint8_t ch, bool utf8, std::string& out);

// How a terminal shows the bright backgrounds of a screen in iCE colours
// (bit 7 of an attribute brightens the background instead of blinking).
enum class BrightBackgrounds : uint8_t {
  Dark,     // it has no way: the dark background, not blinking
  IceMode,  // SyncTERM's (CTerm's) iCE mode, CSI ? 33 h: blink shows as the bright background
  Aixterm,  // SGR 100..107, as xterm and the UTF-8 terminals take them
};

// The SGR sequence for a text attribute in ANSI-BBS: reset, bold for a
// bright foreground, the foreground, the background unless it is black,
// blink. With `ice`, bit 7 brightens the background, sent as `brights` says.
std::string BbsSgr(uint8_t attribute, bool ice = false, BrightBackgrounds brights = BrightBackgrounds::Dark);

// The console's operations as the caller's terminal takes them: the clear
// as ESC[2J ESC[H in the attribute's background, characters in their
// colours (the 16 text colours, in UTF-8 too), CR LF at line ends; the
// cursor stays after the last character. A screen in iCE colours (the text
// screen's brightBackgrounds) has its bright backgrounds as the terminal
// takes them; iCE mode, once switched on, is switched off at the end.
class TextWriter {
 public:
  explicit TextWriter(bool utf8) : utf8_(utf8), brights_(utf8 ? BrightBackgrounds::Aixterm : BrightBackgrounds::Dark) {}
  // What the terminal was found to take, before any text.
  void SetBrightBackgrounds(BrightBackgrounds brights) { brights_ = brights; }
  void Console(ConsoleOp op, uint8_t ch, uint8_t attribute, std::string& out);
  // The terminal's default colours again, and its blink, if we changed them.
  void Finish(std::string& out);
  // Text from the runtime (its error report): LF as CR LF, in the colours
  // the screen has.
  void Plain(const std::string& text, std::string& out);

  // What Finish sends once iCE mode was switched on.
  static constexpr const char* kIceModeOff = "\x1b[?33l";

 private:
  void Select(uint8_t attribute, std::string& out);
  bool utf8_;
  BrightBackgrounds brights_;
  bool iceMode_ = false;  // iCE mode switched on
  int current_ = -1;      // the attribute the terminal has (and 0x100 for iCE), -1 its defaults
};

}  // namespace yex::door

#endif
