// What the terminal can take, from the environment it gives us: a terminal
// that cannot move its cursor or show colours cannot show the intro at
// all, and one without UTF-8 gets no block characters.
#ifndef YEX_FRONT_TERMINAL_CAPABILITIES_H
#define YEX_FRONT_TERMINAL_CAPABILITIES_H

#include <string>

namespace yex::term {

// Why the terminal TERM names cannot show the intro (no TERM, or "dumb");
// empty when it can.
std::string TerminalUnfit();

// The locale's characters are UTF-8 (LC_ALL, else LC_CTYPE, else LANG, as
// the C library takes them; none set is the C locale).
bool Utf8Locale();

}  // namespace yex::term

#endif
