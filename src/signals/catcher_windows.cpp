// Windows has no signals for Ctrl+C and its kin: the console tells a
// handler of its own, on a thread of its own, which stands for the signals
// the callers name. Ctrl+C and Ctrl+Break are SIGINT, the console closing
// SIGHUP, logging off and shutting down SIGTERM. What came waits in a queue
// (there is no pipe to poll: fd() is -1).
#include "signals/catcher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <windows.h>

namespace yex::sig {

namespace {

std::atomic<bool> g_living{false};
std::atomic<int> g_last{0};
std::atomic<Action> g_action{nullptr};
std::mutex g_mutex;
std::condition_variable g_came;
std::deque<int> g_queue;    // under g_mutex
std::vector<int> g_caught;  // under g_mutex

int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return SIGINT;
    case CTRL_CLOSE_EVENT: return SIGHUP;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: return SIGTERM;
    default: return 0;
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  int sig = SignalOf(event);
  {
    std::lock_guard lock(g_mutex);
    if (sig == 0 || std::find(g_caught.begin(), g_caught.end(), sig) == g_caught.end()) return FALSE;
    g_queue.push_back(sig);
  }
  g_last.store(sig);
  if (Action action = g_action.load()) action(sig);
  g_came.notify_all();
  // The system ends the process once this returns from a closing console:
  // the main thread has until then to end it its own way.
  if (sig != SIGINT) Sleep(4000);
  return TRUE;
}

}  // namespace

Catcher::Catcher(std::initializer_list<int> signals, CatchOptions options) {
  if (g_living.exchange(true)) throw std::logic_error("a second signal catcher while one lives");
  {
    std::lock_guard lock(g_mutex);
    g_queue.clear();
    g_caught.clear();
    for (int sig : signals) {
      if (sig == SIGINT || sig == SIGHUP || sig == SIGTERM) g_caught.push_back(sig);
    }
    previous_ = g_caught;
  }
  g_last.store(0);
  g_action.store(options.action);
  if (!previous_.empty()) SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

Catcher::~Catcher() {
  Restore();
  g_living.store(false);
}

void Catcher::Restore() {
  if (!previous_.empty()) SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  std::lock_guard lock(g_mutex);
  g_caught.clear();
  previous_.clear();
  g_action.store(nullptr);
}

bool Catcher::Catches(int sig) const { return std::find(previous_.begin(), previous_.end(), sig) != previous_.end(); }

int Catcher::fd() const { return -1; }

bool Catcher::Next(int* sig) const {
  std::lock_guard lock(g_mutex);
  if (g_queue.empty()) return false;
  *sig = g_queue.front();
  g_queue.pop_front();
  return true;
}

int Catcher::Wait(int timeoutMs) const {
  std::unique_lock lock(g_mutex);
  auto came = [] { return !g_queue.empty(); };
  if (timeoutMs < 0) {
    g_came.wait(lock, came);
  } else if (!g_came.wait_for(lock, std::chrono::milliseconds(timeoutMs), came)) {
    return 0;
  }
  int sig = g_queue.front();
  g_queue.pop_front();
  return sig;
}

int LastCaught() { return g_living.load() ? g_last.load() : 0; }

// A closed pipe is a write error on Windows already.
Ignoring::Ignoring(int sig) : sig_(sig) {}

Ignoring::~Ignoring() {}

// As the console's own handler ends a program on Ctrl+C: with
// STATUS_CONTROL_C_EXIT.
// No job control, nothing that stops a program.
void StopOf(int sig) { (void)sig; }

void DieOf(int sig) {
  (void)sig;
  std::fflush(nullptr);
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace yex::sig
