// What the console needs beyond tty.h on Windows.
#ifndef YEX_FRONT_TERMINAL_DETAIL_TTY_WINDOWS_H
#define YEX_FRONT_TERMINAL_DETAIL_TTY_WINDOWS_H

#include <windows.h>

namespace yex::term {

// The console's VT mode for escape sequences, UTF-8 both ways, and raw
// keys, after SaveTerminal; false, with nothing changed, when the console
// refuses the VT mode. RestoreTerminal gives it all back.
bool EnterConsoleModes();

// The console's input records as the bytes the terminal sent: a key
// press's character in UTF-8 (with the VT input mode, a sequence's
// characters come one record each); nothing for every other record
// (releases, focus, size, mouse). A character with Alt (not AltGr, which is
// Ctrl+Alt) that no Escape came before gets one, as a terminal sends Alt:
// Wine's console makes the Escape of a sequence Alt on the next character.
class KeyRecords {
 public:
  // How many bytes of `bytes` the record gives.
  int Bytes(const INPUT_RECORD& record, char (&bytes)[8]);

 private:
  bool afterEscape_ = false;
};

}  // namespace yex::term

#endif
