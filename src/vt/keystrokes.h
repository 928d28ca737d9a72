// The keystrokes a terminal's keys make, as the BIOS keyboard buffer holds
// them (scan code << 8 | character), for a US keyboard: the one table the
// front ends that read a terminal share.
#ifndef YEX_VT_KEYSTROKES_H
#define YEX_VT_KEYSTROKES_H

#include <cstdint>
#include <optional>

#include "vt/tokenizer.h"

namespace yex::vt {

inline constexpr uint16_t kEscapeKey = 0x011B;

// The key that gives this ASCII byte (a control byte is Ctrl with its key).
uint16_t KeystrokeForAscii(uint8_t ch);

// The keystroke of a key's token: a character (one outside ASCII has no
// scan code we could know: '?'), Alt with a key (its scan code alone, as the
// BIOS gives it), a cursor or function key (Escape for one we do not know).
// None for what is no key: an answer (a private CSI sequence, the window's
// size, a string), or a token Broken or TooLong, which each front end
// weighs for itself.
std::optional<uint16_t> KeystrokeFor(const Token& token);

}  // namespace yex::vt

#endif
