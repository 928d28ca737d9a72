// The terminal (or console) the window was started from, if any: the text
// mode the information screen comes back to, in its colours. On Windows a
// console of its own (one opened for the program when it was started from
// the desktop) is let go, and the window shows the text screen.
#ifndef YEX_FRONT_WINDOW_DETAIL_CONSOLE_H
#define YEX_FRONT_WINDOW_DETAIL_CONSOLE_H

namespace yex {

class StartingConsole {
 public:
  StartingConsole();
  ~StartingConsole();
  StartingConsole(const StartingConsole&) = delete;
  StartingConsole& operator=(const StartingConsole&) = delete;

  bool present() const { return present_; }

 private:
  bool present_ = false;
};

}  // namespace yex

#endif
