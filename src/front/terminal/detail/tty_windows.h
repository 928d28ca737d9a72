// What the console needs beyond tty.h on Windows.
#ifndef YEX_FRONT_TERMINAL_DETAIL_TTY_WINDOWS_H
#define YEX_FRONT_TERMINAL_DETAIL_TTY_WINDOWS_H

namespace yex::term {

// The console's VT mode for escape sequences, UTF-8 both ways, and raw
// keys, after SaveTerminal; false, with nothing changed, when the console
// refuses the VT mode. RestoreTerminal gives it all back.
bool EnterConsoleModes();

}  // namespace yex::term

#endif
