#include "front/terminal/signals.h"

#include <cerrno>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "front/terminal/tty.h"

namespace yex::term {

namespace {

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

sigset_t HandledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kHandledSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

bool EndsTheProgram(int sig) { return sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT; }

void DieOf(int sig) {
  RestoreTerminal();
  std::signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
  _exit(128 + sig);
}

SignalScope::SignalScope() {
  sigset_t set = HandledSet();
  pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
  try {
    waiter_ = std::thread([this, set] {
      for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        pipe_.Put(uint8_t(sig));
        if (stopping_.load()) return;
      }
    });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    throw;
  }
}

SignalScope::~SignalScope() {
  // SIGCONT does nothing to a running process: it only wakes the waiter,
  // which passes on what it took and then sees that it is to stop.
  stopping_.store(true);
  pthread_kill(waiter_.native_handle(), SIGCONT);
  waiter_.join();
  // A signal that came after the run stopped still counts: an end is an
  // end; the rest no longer matter.
  int sig;
  while (Next(&sig)) {
    if (EndsTheProgram(sig)) DieOf(sig);
  }
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool SignalScope::Next(int* sig) const {
  uint8_t byte;
  if (!pipe_.Get(&byte)) return false;
  *sig = byte;
  return true;
}

int SignalScope::Wait() const {
  for (;;) {
    int sig;
    if (Next(&sig)) return sig;
    pollfd p{fd(), POLLIN, 0};
    if (poll(&p, 1, -1) < 0 && errno != EINTR) return SIGCONT;  // cannot wait: as if continued
  }
}

}  // namespace yex::term
