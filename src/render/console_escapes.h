// Escape sequences (colours, clearing a line) understood by the console
// standard output and standard error write to, for as long as this lives:
// a terminal always does; a Windows console once its VT mode is on, which
// is then set back as it was. A console that refuses the mode (or, with
// YEX_CONSOLE_ESCAPES=0, any) is left without it, and text is written to it
// with its own colour attributes (PlainConsoleFor).
#ifndef YEX_RENDER_CONSOLE_ESCAPES_H
#define YEX_RENDER_CONSOLE_ESCAPES_H

namespace yex {

class ConsoleEscapes {
 public:
  ConsoleEscapes();
  ~ConsoleEscapes();
  ConsoleEscapes(const ConsoleEscapes&) = delete;
  ConsoleEscapes& operator=(const ConsoleEscapes&) = delete;

 private:
  struct Saved {
    void* handle = nullptr;
    unsigned long mode = 0;
  };
  Saved saved_[2];  // standard output's and standard error's (Windows)
};

}  // namespace yex

#endif
