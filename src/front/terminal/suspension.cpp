#include "front/terminal/suspension.h"

#include <csignal>

#include "front/terminal/tty.h"

namespace yex::term {

void Suspension::Suspend(const std::function<void(int)>& other) {
  screen_.Release();
  raise(SIGSTOP);
  // Stopped until the shell's `fg` (or anyone's SIGCONT) continues us; the
  // continue leaves SIGCONT waiting, and only then is the terminal ours.
  // (Where SIGCONT stays ignored, being here again is the continue.)
  if (signals_.Catches(SIGCONT)) {
    for (int sig = signals_.Wait(); sig != SIGCONT; sig = signals_.Wait()) other(sig);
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
