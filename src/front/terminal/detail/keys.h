// Bytes from a terminal in raw mode to PC keystrokes (scan code in the high
// byte, character in the low byte, as the BIOS keyboard buffer holds them),
// one key at a time: a plain byte, a UTF-8 character, or an escape sequence
// for a cursor or function key, so that a key is taken whole and nothing
// after it is read. A terminal's answer to a question (a private CSI
// sequence, a window report, an APC string) that comes after we stopped
// waiting for it is no key, and is passed over whole. The bytes are read by
// vt::Tokenizer, the keys are vt's table.
#ifndef YEX_FRONT_TERMINAL_DETAIL_KEYS_H
#define YEX_FRONT_TERMINAL_DETAIL_KEYS_H

#include <cstdint>
#include <optional>

#include "vt/keystrokes.h"
#include "vt/tokenizer.h"

namespace yex::term {

class KeyDecoder {
 public:
  // One more byte; a keystroke once the key is complete (the first, where a
  // byte that cuts a sequence off is a key too).
  std::optional<uint16_t> Feed(uint8_t byte);
  // No byte came for a while: an Escape on its own (or a cut-off sequence)
  // is a key as it stands.
  std::optional<uint16_t> Timeout();
  // A key (or an answer) has begun and is not complete.
  bool Pending() const { return tokens_.Pending(); }

 private:
  vt::Tokenizer tokens_{true};
};

}  // namespace yex::term

#endif
