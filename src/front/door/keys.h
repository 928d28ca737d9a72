// The caller's bytes (telnet already taken out) as the door needs them:
// keystrokes, Ctrl-C as the break, and the answers a terminal sends to the
// door's questions, which are never keystrokes. A key is taken whole: an
// escape sequence for a cursor or function key, or a UTF-8 character, is one
// keystroke.
#ifndef YEX_FRONT_DOOR_KEYS_H
#define YEX_FRONT_DOOR_KEYS_H

#include <cstdint>
#include <string>

namespace yex::door {

struct Input {
  enum Kind : uint8_t {
    None,
    Key,            // `keystroke` as the BIOS buffer holds it
    Break,          // Ctrl-C
    DeviceReply,    // CSI ? ... c or CSI = ... c: the terminal's attributes
    PaletteReply,   // OSC 4 ; n ; rgb:... : a colour of its palette
  };
  Kind kind = None;
  uint16_t keystroke = 0;
  std::string text;  // a reply's parameters, at most kMaxReplyText bytes
};

class KeyReader {
 public:
  explicit KeyReader(bool utf8) : utf8_(utf8) {}

  // One more byte; an Input once something is complete.
  Input Feed(uint8_t byte);
  // Nothing came for a while: a lone Escape is a key, a cut-off sequence
  // is dropped.
  Input Timeout();
  bool Pending() const { return state_ != State::Ground; }

  static constexpr size_t kMaxReplyText = 64;
  // Longer control sequences or strings are garbage, given up on.
  static constexpr size_t kMaxSequence = 256;

 private:
  enum class State : uint8_t { Ground, Escape, Csi, Ss3, String, StringEscape, Utf8 };
  Input Reset(Input input);
  Input FinishCsi(uint8_t final);
  Input FinishString();

  bool utf8_;
  State state_ = State::Ground;
  bool osc_ = false;  // the string is an OSC (answers come as OSC), not a DCS, APC, PM or SOS
  size_t length_ = 0;
  int utf8Left_ = 0;
  std::string text_;
};

// The keystroke for a byte typed on its own: the character with the scan
// code a US keyboard gives it where that matters to programs (Enter,
// Escape, Tab, Backspace), none otherwise.
uint16_t KeystrokeFor(uint8_t byte);

}  // namespace yex::door

#endif
