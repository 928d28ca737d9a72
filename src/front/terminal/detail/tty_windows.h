// What the console needs beyond tty.h on Windows.
#ifndef YEX_FRONT_TERMINAL_DETAIL_TTY_WINDOWS_H
#define YEX_FRONT_TERMINAL_DETAIL_TTY_WINDOWS_H

#include <windows.h>

#include "front/terminal/detail/console_keys.h"

namespace yex::term {

// The console's VT mode for escape sequences, UTF-8 both ways, and raw
// keys, after SaveTerminal; false, with nothing changed, when the console
// refuses the VT mode. RestoreTerminal gives it all back.
bool EnterConsoleModes();

// A console input record as ConsoleKeyBytes takes it: every record but a
// key's is a key let go.
ConsoleKey KeyOfRecord(const INPUT_RECORD& record);

}  // namespace yex::term

#endif
