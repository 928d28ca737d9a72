// The caller's bytes (telnet already taken out) as the door needs them:
// keystrokes, Ctrl-C as the break, and the answers a terminal sends to the
// door's questions, which are never keystrokes. A key is taken whole: an
// escape sequence for a cursor or function key, or a UTF-8 character, is one
// keystroke. The bytes are read by vt::Tokenizer, the keystrokes are vt's
// table, as the terminal front end's.
#ifndef YEX_FRONT_DOOR_DETAIL_KEYS_H
#define YEX_FRONT_DOOR_DETAIL_KEYS_H

#include <cstdint>
#include <string>

#include "vt/tokenizer.h"

namespace yex::door {

struct Input {
  enum Kind : uint8_t {
    None,
    Key,           // `keystroke` as the BIOS buffer holds it
    Break,         // Ctrl-C
    DeviceReply,   // CSI ? ... c or CSI = ... c: the terminal's attributes
    PaletteReply,  // OSC 4 ; n ; rgb:... : a colour of its palette
  };
  Kind kind = None;
  uint16_t keystroke = 0;
  std::string text;  // a reply's parameters, at most kMaxReplyText bytes
};

class KeyReader {
 public:
  explicit KeyReader(bool utf8) : utf8_(utf8), tokens_(utf8) {}

  // One more byte; an Input once something is complete.
  Input Feed(uint8_t byte);
  // Nothing came for a while: a lone Escape is a key (and one before
  // ] P _ ^ X Alt with it), a cut-off sequence or character is dropped.
  Input Timeout();
  bool Pending() const { return tokens_.Pending(); }

  static constexpr size_t kMaxReplyText = 64;

 private:
  Input Take(const vt::Token& token) const;

  bool utf8_;
  vt::Tokenizer tokens_;
};

}  // namespace yex::door

#endif
