// The terminal (or console) the window was started from, if any: the text
// mode the information screen comes back to, in its colours. On Windows a
// console of its own (one opened for the program when it was started from
// the desktop) is let go, and the window shows the text screen; a console
// the program shares takes escape sequences for as long as this lives.
#ifndef YEX_FRONT_WINDOW_CONSOLE_H
#define YEX_FRONT_WINDOW_CONSOLE_H

namespace yex {

class StartingConsole {
 public:
  StartingConsole();
  ~StartingConsole();  // the console's modes as they were
  StartingConsole(const StartingConsole&) = delete;
  StartingConsole& operator=(const StartingConsole&) = delete;

  bool present() const { return present_; }

 private:
  bool present_ = false;
  unsigned long savedMode_ = 0;  // Windows: the output's mode before
};

}  // namespace yex

#endif
