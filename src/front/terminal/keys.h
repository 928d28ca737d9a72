// Bytes from a terminal in raw mode to PC keystrokes (scan code in the high
// byte, character in the low byte, as the BIOS keyboard buffer holds them),
// one key at a time: a plain byte, a UTF-8 character, or an escape sequence
// for a cursor or function key, so that a key is taken whole and nothing
// after it is read. A terminal's answer to a question (a private CSI
// sequence, a window report, an APC string) that comes after we stopped
// waiting for it is no key, and is passed over whole.
#ifndef YEX_FRONT_TERMINAL_KEYS_H
#define YEX_FRONT_TERMINAL_KEYS_H

#include <cstdint>
#include <optional>

namespace yex::term {

class KeyDecoder {
 public:
  // One more byte; a keystroke once the key is complete.
  std::optional<uint16_t> Feed(uint8_t byte);
  // No byte came for a while: an Escape on its own (or a cut-off sequence)
  // is a key as it stands.
  std::optional<uint16_t> Timeout();
  // A key (or an answer) has begun and is not complete.
  bool Pending() const { return length_ > 0 || answer_ != Answer::None; }

 private:
  enum class Answer { None, Csi, Apc, ApcEscape };
  std::optional<uint16_t> Finish(uint16_t keystroke);
  std::optional<uint16_t> Skip(Answer answer);
  void SkipAnswer(uint8_t byte);
  uint8_t bytes_[16] = {};
  int length_ = 0;
  int utf8Left_ = 0;
  Answer answer_ = Answer::None;  // an answer being passed over
};

// The keystroke for a key that gives this ASCII byte on a US keyboard.
uint16_t KeystrokeForAscii(uint8_t ch);

}  // namespace yex::term

#endif
