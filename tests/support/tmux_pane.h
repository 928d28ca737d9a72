// A tmux server of a test's own with one pane, for the tests that read the
// intro as a user sees it in a terminal, and the shell helpers they share.
#ifndef YEX_TESTS_SUPPORT_TMUX_PANE_H
#define YEX_TESTS_SUPPORT_TMUX_PANE_H

#include <chrono>
#include <functional>
#include <string>

namespace yextest {

// A shell command's standard output (its standard error is the test's).
std::string Shell(const std::string& command);

// `s` quoted for the shell.
std::string Quote(const std::string& s);

// The whole file, or "" when it cannot be read.
std::string FileText(const std::string& path);

// Polls `done` every 50 ms until it holds or `timeout` has passed; whether
// it held.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(15));

// A server on a socket in a temporary folder of its own (so that no other
// tmux, the user's included, is touched), named from `prefix`, with one
// session "t". The server and the folder go with it.
class TmuxPane {
 public:
  explicit TmuxPane(const std::string& prefix);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The session, columns x rows, running `command`; returns once its pane
  // is there.
  void NewSession(int columns, int rows, const std::string& command);
  // A tmux command for this server; its output.
  std::string Tmux(const std::string& args);
  // Keys as tmux names them ("C-c", "Escape", "Enter"), or with "-l " first
  // the literal text.
  void Keys(const std::string& keys);
  // The line typed, then Enter.
  void Send(const std::string& line);
  // capture-pane -p with `flags` ("-e -N" for colours and trailing spaces).
  std::string Captured(const std::string& flags = "");
  // A tmux format for the pane ("#{pane_pid}"), without its line end.
  std::string Format(const std::string& format);
  // Ends the server, and so everything in the pane.
  void Kill();

  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace yextest

#endif
