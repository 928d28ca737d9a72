#include "front/record/pipeline.h"

#include <algorithm>
#include <csignal>
#include <pthread.h>
#include <utility>

namespace yex {

namespace {

// The stopping signals blocked on this thread while it lives, for a thread
// started meanwhile to inherit; the only system calls of the pipeline.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&stops, sig);
    pthread_sigmask(SIG_BLOCK, &stops, &previous_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

HelperThread::HelperThread(std::function<void()> body) {
  SignalsBlocked blocked;
  thread_ = std::thread([this, body = std::move(body)] {
    try {
      body();
    } catch (...) {
      failure_ = std::current_exception();
    }
  });
}

HelperThread::~HelperThread() {
  if (thread_.joinable()) thread_.join();
}

void HelperThread::Join() {
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

int HelperThreads(int most) {
  int cores = int(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1, std::max(1, most));
}

}  // namespace yex
