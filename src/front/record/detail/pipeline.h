// The threads a recording shares its work with: a bounded queue between
// them, and helper threads that never take the signals that stop a run, so
// that a signal always reaches the thread that writes the output (a write it
// interrupts gives way) and the thread that checks for it between frames.
#ifndef YEX_FRONT_RECORD_DETAIL_PIPELINE_H
#define YEX_FRONT_RECORD_DETAIL_PIPELINE_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A build without threads (the maker page's module: WebAssembly without
// shared memory) runs each helper's body on the thread that pushes: after
// every Push, the helpers run until they find their channels empty, so a
// helper that takes work from a channel (the GIF's packers) does it in the
// order it would on its own thread. RunOverlapped needs real threads.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define YEX_HELPERS_ON_CALLER 1
#else
#define YEX_HELPERS_ON_CALLER 0
#endif

namespace yex {

// Without threads: runs every helper's body (see above); nothing while one
// runs already.
void RunHelpersOnCaller();

// Items in the order pushed, at most `capacity` waiting. Close says no more
// will come (what waits is still taken); Abort drops what waits and lets
// every Push and Pop return at once.
template <class T>
class Channel {
 public:
  explicit Channel(size_t capacity) : capacity_(capacity) {}

  // False once the channel is closed or aborted: the item was not taken.
  bool Push(T item) {
    if constexpr (YEX_HELPERS_ON_CALLER) {
      if (closed_) return false;
      items_.push_back(std::move(item));
      RunHelpersOnCaller();
      return true;
    }
    std::unique_lock lock(mutex_);
    space_.wait(lock, [&] { return items_.size() < capacity_ || closed_; });
    if (closed_) return false;
    items_.push_back(std::move(item));
    ready_.notify_one();
    return true;
  }
  // Empty once the channel is closed and drained, or aborted (without
  // threads: whenever nothing waits).
  std::optional<T> Pop() {
    std::unique_lock lock(mutex_);
    if constexpr (!YEX_HELPERS_ON_CALLER) ready_.wait(lock, [&] { return !items_.empty() || closed_; });
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    space_.notify_one();
    return item;
  }
  // Without waiting: false where the channel is full or closed.
  bool TryPush(T item) {
    std::lock_guard lock(mutex_);
    if (closed_ || items_.size() >= capacity_) return false;
    items_.push_back(std::move(item));
    ready_.notify_one();
    return true;
  }
  // Without waiting: empty where nothing waits.
  std::optional<T> TryPop() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    space_.notify_one();
    return item;
  }
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_all();
    space_.notify_all();
  }
  void Abort() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    items_.clear();
    ready_.notify_all();
    space_.notify_all();
  }

 private:
  size_t capacity_;
  std::mutex mutex_;
  std::condition_variable ready_, space_;
  std::deque<T> items_;
  bool closed_ = false;
};

// A thread that runs `body` with the stopping signals blocked; what it
// throws is kept for Join. The destructor waits for it (the owner makes
// sure first that it ends: a channel closed or aborted).
class HelperThread {
 public:
  explicit HelperThread(std::function<void()> body);
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Waits for the body to end, and throws what it threw.
  void Join();

 private:
  friend void RunHelpersOnCaller();
  void Run();
  std::function<void()> body_;
  std::exception_ptr failure_;
  std::thread thread_;
};

// Bytes made on one thread and written on another, in large buffers: at
// most `buffers` of `bufferBytes` filled and waiting.
class ByteQueue {
 public:
  // Thrown by Write once the writing side has given up.
  struct Stopped {};

  ByteQueue(size_t bufferBytes, size_t buffers);

  // The making side: appends; a buffer that fills is handed over.
  void Write(const void* data, size_t size);
  // Hands over what is left; nothing more will come.
  void Close();

  // The writing side: the next buffer, empty once the queue is closed and
  // drained. Give it back with Recycle when written.
  std::optional<std::vector<uint8_t>> Next() { return filled_.Pop(); }
  void Recycle(std::vector<uint8_t> buffer);
  // Gives up: Write throws Stopped from now on.
  void Abort();

 private:
  void HandOver();
  size_t bufferBytes_;
  std::vector<uint8_t> current_;
  Channel<std::vector<uint8_t>> filled_, empty_;
};

// Runs `make` on a helper thread and writes what it makes with `write` on
// this one as it comes, so that the two overlap. Throws what either threw;
// the writer's failure stops the maker.
void RunOverlapped(const std::function<void(ByteQueue&)>& make,
                   const std::function<void(const uint8_t*, size_t)>& write);

// How many threads to encode on besides the one that runs the intro: the
// cores there are but one, at least 1 and at most `most`.
int HelperThreads(int most);

}  // namespace yex

#endif
