// A Windows console's key records as the bytes the terminal sent, kept
// apart from the console's API so that it is tested on every system. With
// the VT input mode, a sequence's characters come one record each, in
// UTF-16. A character with Alt (not AltGr, which is Ctrl+Alt) that no
// Escape came before gets one, as a terminal sends Alt: Wine's console
// makes the Escape that begins a sequence Alt on its next character.
#ifndef YEX_FRONT_TERMINAL_DETAIL_CONSOLE_KEYS_H
#define YEX_FRONT_TERMINAL_DETAIL_CONSOLE_KEYS_H

#include <string>

namespace yex::term {

// What a key record says: pressed or let go, its UTF-16 unit (0 for none:
// a shift key, a key of no character), Alt and Ctrl held.
struct ConsoleKey {
  bool down = false;
  char16_t unit = 0;
  bool alt = false, ctrl = false;
};

class ConsoleKeyBytes {
 public:
  // The bytes one record adds, in UTF-8: none for a key let go or one of
  // no character, none for the first half of a surrogate pair (its
  // character comes with the second), '?' for half a pair on its own.
  std::string Bytes(const ConsoleKey& key);

 private:
  bool afterEscape_ = false;
  char16_t high_ = 0;  // the first half of a pair, waiting for its second
};

}  // namespace yex::term

#endif
