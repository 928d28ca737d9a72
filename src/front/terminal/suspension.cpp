#include "front/terminal/detail/suspension.h"

#include <csignal>

#include "front/terminal/detail/tty.h"

namespace yex::term {

void Suspension::Suspend(const std::function<void(int)>& other) {
  screen_.Release();
  // Stopped by the Ctrl-Z itself, as a program without a handler is, so
  // that the shell sees SIGTSTP (status 148), until its `fg` (or anyone's
  // SIGCONT) continues us. The continue leaves SIGCONT waiting, and only
  // then is the terminal ours. None comes where SIGCONT stays ignored, nor
  // where the system discarded the stop (no shell controls the process
  // group, as under `xterm -e`): after a while, being here is the continue.
  sig::StopOf(SIGTSTP);
  if (signals_.Catches(SIGCONT)) {
    constexpr int kContinueMs = 1000;
    for (int sig = signals_.Wait(kContinueMs); sig != SIGCONT; sig = signals_.Wait(kContinueMs)) other(sig);
  }
  Resume();
}

void Suspension::Resume() {
  screen_.Retake();
  settleUntil_ = Clock::now() + std::chrono::seconds(1);
}

int Suspension::WatchMs(bool keysWanted, Clock::time_point now) const {
  if (now < settleUntil_) return 50;
  return keysWanted ? 500 : -1;
}

void Suspension::Watch(bool keysWanted, Clock::time_point now) {
  if (WatchMs(keysWanted, now) >= 0) KeepRawMode();
}

}  // namespace yex::term
