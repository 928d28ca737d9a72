#include "signals/catcher.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace yex::sig {

namespace {

// What the handler reads and writes: atomics that need no lock, which are
// safe in a handler.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<Action>::is_always_lock_free);
std::atomic<bool> g_living{false};
std::atomic<int> g_last{0};
std::atomic<Action> g_action{nullptr};
std::atomic<int> g_wakeIn{-1};

struct WakePipe {
  int out = -1;  // the end to read
  int in = -1;   // the handler's end
};

// Made once and never closed: a handler still running on another thread as
// a catcher goes can never write into a descriptor since reused for a file.
// Neither end blocks, and neither is inherited by child processes.
WakePipe MakeWakePipe() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  for (int fd : fds) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return {fds[0], fds[1]};
}

const WakePipe& TheWakePipe() {
  static const WakePipe pipe = MakeWakePipe();
  return pipe;
}

void Drain() {
  uint8_t drain[64];
  while (read(TheWakePipe().out, drain, sizeof drain) > 0) {
  }
}

void OnSignal(int sig) {
  int saved = errno;
  g_last.store(sig);
  if (Action action = g_action.load()) action(sig);
  // A full pipe drops the byte; the loop reading it is then busy anyway.
  uint8_t byte = uint8_t(sig);
  (void)!write(g_wakeIn.load(), &byte, 1);
  errno = saved;
}

}  // namespace

Catcher::Catcher(std::initializer_list<int> signals, CatchOptions options) {
  if (g_living.exchange(true)) throw std::logic_error("a second signal catcher while one lives");
  try {
    g_wakeIn.store(TheWakePipe().in);
  } catch (...) {
    g_living.store(false);
    throw;
  }
  Drain();
  g_last.store(0);
  g_action.store(options.action);

  struct sigaction caught {};
  caught.sa_handler = OnSignal;
  sigemptyset(&caught.sa_mask);
  caught.sa_flags = options.restart ? SA_RESTART : 0;
  previous_.reserve(signals.size());  // nothing to fail once the first is caught
  for (int sig : signals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    previous_.push_back({sig, old});
    sigaction(sig, &caught, nullptr);
  }
}

Catcher::~Catcher() {
  Restore();
  g_living.store(false);
}

void Catcher::Restore() {
  for (auto p = previous_.rbegin(); p != previous_.rend(); ++p) sigaction(p->sig, &p->action, nullptr);
  previous_.clear();
  g_action.store(nullptr);
}

bool Catcher::Catches(int sig) const {
  return std::any_of(previous_.begin(), previous_.end(), [sig](const Previous& p) { return p.sig == sig; });
}

int Catcher::fd() const { return TheWakePipe().out; }

bool Catcher::Next(int* sig) const {
  uint8_t byte;
  if (read(fd(), &byte, 1) != 1) return false;
  *sig = byte;
  return true;
}

int Catcher::Wait(int timeoutMs) const {
  for (;;) {
    int sig;
    if (Next(&sig)) return sig;
    pollfd p{fd(), POLLIN, 0};
    int ready = poll(&p, 1, timeoutMs);
    if (ready == 0 || (ready < 0 && errno != EINTR)) return 0;
  }
}

int LastCaught() { return g_living.load() ? g_last.load() : 0; }

Ignoring::Ignoring(int sig) : sig_(sig) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(sig_, &ignore, &previous_);
}

Ignoring::~Ignoring() { sigaction(sig_, &previous_, nullptr); }

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGABRT, SIGTRAP, SIGSYS, SIGALRM,
                                 SIGUSR1, SIGUSR2, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
constexpr size_t kCrashCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
struct sigaction g_crashPrevious[kCrashCount];
bool g_crashTaken[kCrashCount];
std::atomic<bool> g_crashLiving{false};
std::atomic<Action> g_crashAction{nullptr};

void OnCrashSignal(int sig) {
  // Once: a second crash in the action itself goes straight to its end.
  if (Action action = g_crashAction.exchange(nullptr)) action(sig);
  DieOf(sig);
}

}  // namespace

OnCrash::OnCrash(Action action) {
  if (g_crashLiving.exchange(true)) throw std::logic_error("a second crash handler while one lives");
  g_crashAction.store(action);
  struct sigaction crash {};
  crash.sa_handler = OnCrashSignal;
  sigemptyset(&crash.sa_mask);
  for (size_t i = 0; i < kCrashCount; ++i) {
    g_crashTaken[i] = sigaction(kCrashSignals[i], nullptr, &g_crashPrevious[i]) == 0 &&
                      g_crashPrevious[i].sa_handler != SIG_IGN;
    if (g_crashTaken[i]) sigaction(kCrashSignals[i], &crash, nullptr);
  }
}

OnCrash::~OnCrash() {
  for (size_t i = kCrashCount; i-- > 0;) {
    if (g_crashTaken[i]) sigaction(kCrashSignals[i], &g_crashPrevious[i], nullptr);
  }
  g_crashAction.store(nullptr);
  g_crashLiving.store(false);
}

void StopOf(int sig) {
  struct sigaction fallback {
  }, previous{};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, &previous);
  sigset_t one, mask;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, &mask);
  raise(sig);  // delivered before raise returns: stopped here until continued
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  sigaction(sig, &previous, nullptr);
}

void DieOf(int sig) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace yex::sig
