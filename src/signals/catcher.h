// Signals caught for as long as a scope lives. The handler only records the
// signal and writes its number to a pipe, so that whoever acts on it does so
// in its own time: a loop that polls the pipe with its other inputs, or a
// check between two steps of a long job.
#ifndef YEX_SIGNALS_CATCHER_H
#define YEX_SIGNALS_CATCHER_H

#include <csignal>
#include <initializer_list>
#include <vector>

#if defined(_WIN32)
// Windows has no such signals. SIGHUP there stands for the console closing
// (catcher_windows.cpp); the other two never come, so catching or ignoring
// them does nothing. The code that names them stays the same everywhere.
#ifndef SIGHUP
#define SIGHUP 1
#endif
#ifndef SIGQUIT
#define SIGQUIT 3
#endif
#ifndef SIGPIPE
#define SIGPIPE 13
#endif
#endif

namespace yex::sig {

// Work that cannot wait for a loop, done in the handler itself: it must be
// async-signal-safe.
using Action = void (*)(int sig);

struct CatchOptions {
  Action action = nullptr;
  // Whether a system call the signal interrupts goes on (SA_RESTART). A
  // job that checks for signals between its steps wants it off, so that a
  // write blocked on a reader that never reads gives way.
  bool restart = true;
};

// One catcher at a time: a second while one lives is a fault
// (std::logic_error).
class Catcher {
 public:
  // Catches each of `signals`, except one found ignored (nohup's hangup, a
  // background job's Ctrl-C): that stays ignored.
  explicit Catcher(std::initializer_list<int> signals, CatchOptions options = {});
  ~Catcher();
  Catcher(const Catcher&) = delete;
  Catcher& operator=(const Catcher&) = delete;

  bool Catches(int sig) const;

  // Readable when a signal has come.
  int fd() const;
  // The next signal that came, in the order they came, if one is waiting.
  bool Next(int* sig) const;
  // Blocks until the next signal, or for at most `timeoutMs` when that is
  // not negative; 0 if none came in time or it cannot wait.
  int Wait(int timeoutMs = -1) const;

  // The dispositions as they were before; what came is still there to be
  // read. The destructor does it too.
  void Restore();

 private:
#if defined(_WIN32)
  std::vector<int> previous_;  // the console events' signals caught
#else
  struct Previous {
    int sig;
    struct sigaction action;
  };
  std::vector<Previous> previous_;
#endif
};

// The last signal the living catcher caught, 0 if none came (or no catcher
// lives): one load, cheap enough for every frame.
int LastCaught();

// `sig` ignored for as long as it lives (SIGPIPE: a closed pipe is then a
// write error), and as it was before afterwards.
class Ignoring {
 public:
  explicit Ignoring(int sig);
  ~Ignoring();
  Ignoring(const Ignoring&) = delete;
  Ignoring& operator=(const Ignoring&) = delete;

 private:
  int sig_;
#if !defined(_WIN32)
  struct sigaction previous_ {};
#endif
};

// Ends the program by `sig` as it would have ended without a handler (its
// status says so; a core where that is the signal's way), or with 128 plus
// the signal should it survive.
[[noreturn]] void DieOf(int sig);

// Stops the program by `sig` (SIGTSTP) as it would have stopped without a
// handler, the signal unblocked, so that the shell that waits for it sees
// the stop signal it sent; returns once continued, with the disposition
// and the thread's mask as they were. Where the system discards the stop
// (a process group no shell controls) it returns at once.
void StopOf(int sig);

// For as long as it lives, a signal that ends the program without asking
// it (a fault, an abort, an alarm or user signal nobody set up: none that a
// Catcher is for) first runs `action`, in the handler and so
// async-signal-safe, once; then the program dies of the signal (DieOf). A
// signal found ignored stays ignored. One at a time, as for Catcher.
class OnCrash {
 public:
  explicit OnCrash(Action action);
  ~OnCrash();
  OnCrash(const OnCrash&) = delete;
  OnCrash& operator=(const OnCrash&) = delete;
};

}  // namespace yex::sig

#endif
