#include "front/record/detail/pipeline.h"

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <utility>
#ifndef _WIN32
#include <pthread.h>
#endif

namespace yex {

namespace {

// The stopping signals blocked on this thread while it lives, for a thread
// started meanwhile to inherit; the only system calls of the pipeline.
// Windows has no such signals to block.
class SignalsBlocked {
 public:
#ifndef _WIN32
  SignalsBlocked() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&stops, sig);
    pthread_sigmask(SIG_BLOCK, &stops, &previous_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
#else
  SignalsBlocked() = default;
#endif
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
#ifndef _WIN32
  sigset_t previous_;
#endif
};

}  // namespace

void HelperThread::Run() {
  try {
    body_();
  } catch (...) {
    failure_ = std::current_exception();
  }
}

#if YEX_HELPERS_ON_CALLER

namespace {

std::vector<HelperThread*> g_helpers;
bool g_running = false;

}  // namespace

void RunHelpersOnCaller() {
  if (g_running) return;
  g_running = true;
  for (size_t i = 0; i < g_helpers.size(); ++i) {
    if (!g_helpers[i]->failure_) g_helpers[i]->Run();
  }
  g_running = false;
}

HelperThread::HelperThread(std::function<void()> body) : body_(std::move(body)) { g_helpers.push_back(this); }

HelperThread::~HelperThread() { std::erase(g_helpers, this); }

void HelperThread::Join() {
  std::erase(g_helpers, this);
  if (!failure_) Run();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

#else

void RunHelpersOnCaller() {}

HelperThread::HelperThread(std::function<void()> body) : body_(std::move(body)) {
  [[maybe_unused]] SignalsBlocked blocked;  // does nothing on Windows
  thread_ = std::thread([this] { Run(); });
}

HelperThread::~HelperThread() {
  if (thread_.joinable()) thread_.join();
}

void HelperThread::Join() {
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

#endif

ByteQueue::ByteQueue(size_t bufferBytes, size_t buffers)
    : bufferBytes_(bufferBytes), filled_(buffers), empty_(buffers) {
  // The buffers are made once and go round: fresh memory would cost a
  // page fault every 4 KB.
  current_.reserve(bufferBytes_);
  for (size_t i = 1; i < buffers; ++i) {
    std::vector<uint8_t> buffer;
    buffer.reserve(bufferBytes_);
    empty_.TryPush(std::move(buffer));
  }
}

void ByteQueue::Write(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    size_t n = std::min(size, bufferBytes_ - current_.size());
    current_.insert(current_.end(), p, p + n);
    p += n;
    size -= n;
    if (current_.size() == bufferBytes_) HandOver();
  }
}

void ByteQueue::HandOver() {
  if (!filled_.Push(std::move(current_))) throw Stopped{};
  std::optional<std::vector<uint8_t>> next = empty_.Pop();  // one written and given back
  if (!next) throw Stopped{};
  current_ = std::move(*next);
  current_.clear();
}

void ByteQueue::Close() {
  if (!current_.empty()) {
    if (!filled_.Push(std::move(current_))) throw Stopped{};
  }
  filled_.Close();
}

void ByteQueue::Recycle(std::vector<uint8_t> buffer) { empty_.TryPush(std::move(buffer)); }

void ByteQueue::Abort() {
  filled_.Abort();
  empty_.Abort();
}

void RunOverlapped(const std::function<void(ByteQueue&)>& make,
                   const std::function<void(const uint8_t*, size_t)>& write) {
  if (YEX_HELPERS_ON_CALLER) throw std::logic_error("an overlapped run needs threads");
  // Writes of 1 MiB, as large as a disk takes at its best; more buffers
  // would only cost their first touches.
  ByteQueue queue(size_t(1) << 20, 4);
  HelperThread maker([&] {
    try {
      make(queue);
      queue.Close();
    } catch (const ByteQueue::Stopped&) {
      // the writer's failure is the one to report
    } catch (...) {
      queue.Abort();
      throw;
    }
  });
  try {
    while (std::optional<std::vector<uint8_t>> buffer = queue.Next()) {
      write(buffer->data(), buffer->size());
      queue.Recycle(std::move(*buffer));
    }
  } catch (...) {
    queue.Abort();
    throw;  // the maker stops at its next write, and is waited for
  }
  maker.Join();
}

int HelperThreads(int most) {
  int cores = int(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1, std::max(1, most));
}

}  // namespace yex
