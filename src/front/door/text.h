// Text for the caller's terminal: code page 437 as it is, or as UTF-8, and
// the information screen's colours as ANSI-BBS codes (bold for the bright
// foregrounds, the 8 backgrounds) or 24-bit colours.
#ifndef YEX_FRONT_DOOR_TEXT_H
#define YEX_FRONT_DOOR_TEXT_H

#include <cstdint>
#include <string>

#include "runtime/platform.h"

namespace yex::door {

// A character of code page 437: the byte, or its Unicode character in UTF-8.
void AppendCp437(uint8_t ch, bool utf8, std::string& out);

// The SGR sequence for a text attribute in ANSI-BBS: reset, bold for a
// bright foreground, the foreground, the background unless it is black,
// blink.
std::string BbsSgr(uint8_t attribute);

// The console's operations as the caller's terminal takes them: the clear
// as ESC[2J ESC[H in the attribute's background, characters in their
// colours, CR LF at line ends; the cursor stays after the last character.
class TextWriter {
 public:
  explicit TextWriter(bool utf8) : utf8_(utf8) {}
  void Console(ConsoleOp op, uint8_t ch, uint8_t attribute, std::string& out);
  // The terminal's default colours again, if we changed them.
  void Finish(std::string& out);
  // Text from the runtime (its error report): LF as CR LF, in the colours
  // the screen has.
  void Plain(const std::string& text, std::string& out);

 private:
  void Select(uint8_t attribute, std::string& out);
  bool utf8_;
  int current_ = -1;  // the attribute the terminal has, -1 its defaults
};

}  // namespace yex::door

#endif
