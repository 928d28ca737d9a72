/*
 * Asks tmux whether it lets escape sequences through and where the pane lies, by running its
 * client once with two commands and reading the output from a pipe. AskTmux waits for that output
 * no longer than the limit, reaps the child, and hands the text to TmuxFromAnswer only after a
 * clean exit. On a failure passthrough is Unknown and the pane's place stays as the caller had it.
 */
#include "front/terminal/detail/tmux.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace yex::term {

// For "on\n3 40" eol is 2, so the word is "on" (Yes) and the pane's place 3, 40. Without a newline
// substr takes the whole answer, and the place is 0, 0.
void TmuxFromAnswer(const std::string& answer, TmuxState& state) {
  const size_t eol = answer.find('\n');
  const std::string word = answer.substr(0, eol);
  state.passthrough = word == "on" || word == "all" ? Kept::Yes : word == "off" ? Kept::No : Kept::Unknown;
  state.paneTop = state.paneLeft = 0;
  if (eol == std::string::npos) return;
  int top = 0, left = 0;
  if (std::sscanf(answer.c_str() + eol + 1, "%4d %4d", &top, &left) == 2 && top >= 0 && left >= 0) {
    state.paneTop = top;
    state.paneLeft = left;
  }
}

void AskTmux(std::chrono::milliseconds limit, TmuxState& state) {
  state.passthrough = Kept::Unknown;
  using Clock = std::chrono::steady_clock;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Nothing from the terminal, nothing to it: the answer into the pipe.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> target;
  if (const char* pane = std::getenv("TMUX_PANE"); pane != nullptr && *pane != '\0') target = {"-t", pane};
  std::vector<std::string> args{"tmux", "show-options", "-Apv"};
  args.insert(args.end(), target.begin(), target.end());
  // No shell is run, so the lone ";" reaches tmux as it is and parts the two commands.
  args.insert(args.end(), {"allow-passthrough", ";", "display-message", "-p"});
  args.insert(args.end(), target.begin(), target.end());
  args.push_back("#{pane_top} #{pane_left}");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // tmux with no signal blocked or caught that the run blocks or catches.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "tmux", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // With our copy of the write end open, read would never report end of file.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return;
  }
  std::string answer;
  const Clock::time_point deadline = Clock::now() + limit;
  bool ended = false;
  while (answer.size() < 128) {
    // Rounded up, so that 0.4 ms left polls for 1 ms instead of counting as over.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    int ready = poll(&p, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[64];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      break;
    }
    answer.append(buf, size_t(n));
  }
  close(out[0]);
  // When the time is over, poll fails or 128 bytes have come, the child may still run; killed
  // first, it cannot hold up waitpid.
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An older tmux fails on the option: nothing is known.
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return;
  TmuxFromAnswer(answer, state);
}

}  // namespace yex::term
