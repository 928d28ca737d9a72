#include "door_time.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace yextest {

uint64_t Ticks(double seconds) { return uint64_t(std::llround(seconds * double(yex::kTicksPerSecond))); }
double Seconds(uint64_t ticks) { return double(ticks) / double(yex::kTicksPerSecond); }

// --- the caller ------------------------------------------------------------

void DoorCaller::At(double seconds, std::function<void(DoorCaller&)> action) {
  Event e{Ticks(seconds), std::move(action)};
  // In time order; those at one tick as they were given.
  auto at = std::upper_bound(events_.begin(), events_.end(), e.tick,
                             [](uint64_t tick, const Event& x) { return tick < x.tick; });
  events_.insert(at, std::move(e));
}

void DoorCaller::Flood(const std::string& unit) {
  flood_.clear();
  while (flood_.size() < 16384) flood_ += unit;
}

void DoorCaller::HangUp() {
  if (closed_) return;
  hungUpAt_ = Now();
  closed_ = true;
  reading_ = writing_ = false;
  shutdown(fd_, SHUT_RDWR);
}

void DoorCaller::ShutWrite() { shutPending_ = true; }

void DoorCaller::WriteTo(int fd, const std::string& bytes) {
  if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::perror("door caller: write");
}

double DoorCaller::Now() const { return Seconds(NowTicks()); }
uint64_t DoorCaller::NowTicks() const { return time_->now_; }

double DoorCaller::ArrivalOf(const std::string& what, size_t from) const {
  size_t at = received_.find(what, from);
  return at == std::string::npos ? -1 : Seconds(arrivals_[at]);
}

uint64_t DoorCaller::NextTick() const { return events_.empty() ? UINT64_MAX : events_.front().tick; }

void DoorCaller::Serve() {
  if (fd_ < 0) return;
  const uint64_t now = NowTicks();
  while (!events_.empty() && events_.front().tick <= now) {
    Event e = std::move(events_.front());
    events_.erase(events_.begin());
    e.action(*this);
  }
  // The caller's bytes, as many as the line takes now.
  for (bool more = true; more && writing_;) {
    if (outgoing_.empty()) {
      if (flood_.empty()) break;
      outgoing_ = flood_;
    }
    ssize_t n = send(fd_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == ENOTSOCK) n = write(fd_, outgoing_.data(), outgoing_.size());
    if (n > 0) {
      outgoing_.erase(0, size_t(n));
    } else {
      more = false;
    }
  }
  if (shutPending_ && outgoing_.empty() && writing_) {
    writing_ = false;
    shutdown(fd_, SHUT_WR);
  }
  Read();
}

// What the door sent, stamped now.
void DoorCaller::Read() {
  if (fd_ < 0) return;
  const uint64_t now = NowTicks();
  bool got = false;
  char buffer[65536];
  while (reading_) {
    ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == ENOTSOCK) {
      pollfd p{fd_, POLLIN, 0};
      n = poll(&p, 1, 0) > 0 && (p.revents & POLLIN) ? read(fd_, buffer, sizeof buffer) : -1;
    }
    if (n <= 0) break;
    received_.append(buffer, size_t(n));
    arrivals_.insert(arrivals_.end(), size_t(n), now);
    got = true;
  }
  if (got) {
    for (size_t i = 0; i < watches_.size(); ++i) watches_[i](*this);
  }
}

// --- the clock -------------------------------------------------------------

class DoorTime::IntroClock final : public yex::Clock {
 public:
  explicit IntroClock(DoorTime& time) : time_(time) {}
  bool IsVirtual() const override { return false; }
  uint64_t Now() override { return time_.IntroNow(); }
  void SleepUntil(uint64_t tick) override { time_.IntroSleepUntil(tick); }

 private:
  DoorTime& time_;
};

DoorTime::DoorTime(int callerFd, double virtualSeconds, double wallSeconds)
    : virtualSeconds_(virtualSeconds),
      wallSeconds_(wallSeconds),
      wallEnd_(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>(wallSeconds))) {
  caller_.time_ = this;
  caller_.fd_ = callerFd;
  if (callerFd < 0) {
    lineDone_ = true;
    turn_ = Turn::Intro;
  }
}

DoorTime::~DoorTime() = default;

std::unique_ptr<yex::Clock> DoorTime::MakeClock() { return std::make_unique<IntroClock>(*this); }

uint64_t DoorTime::Now() {
  std::lock_guard lock(mutex_);
  return now_;
}

std::string DoorTime::failure() {
  std::lock_guard lock(mutex_);
  return failure_;
}

void DoorTime::Fail(const std::string& why) {
  if (failure_.empty()) failure_ = why + " at " + std::to_string(Seconds(now_)) + " s";
}

// Waits for `done`, or aborts the test once the wall limit is past: a run
// that hangs says where, and ends.
void DoorTime::Await(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done, const char* what) {
  if (!changed_.wait_until(lock, wallEnd_, done)) {
    std::fprintf(stderr, "door time: no progress within %.0f s of wall time, waiting for %s at %.6f s\n", wallSeconds_,
                 what, Seconds(now_));
    std::abort();
  }
}

void DoorTime::TakeTurn(std::unique_lock<std::mutex>& lock, Turn who) {
  Await(
      lock, [&] { return turn_ == who || (who == Turn::Intro && lineDone_); }, "the turn");
}

// The intro's clock: from the intro's thread while it runs, the turn is its
// own; from the line's thread (the session's own time) or while the intro
// is away, the time is read as it stands, which only the one running moves.
uint64_t DoorTime::IntroNow() {
  std::unique_lock lock(mutex_);
  if (haveIntroThread_ && std::this_thread::get_id() == introThread_ && !introAway_) TakeTurn(lock, Turn::Intro);
  return now_;
}

// The line's descriptors as its wait watches them: ready now?
bool DoorTime::LineReady() {
  if (lineFds_.empty()) return false;
  std::vector<pollfd> fds = lineFds_;
  return poll(fds.data(), nfds_t(fds.size()), 0) != 0;
}

void DoorTime::IntroSleepUntil(uint64_t tick) {
  std::unique_lock lock(mutex_);
  TakeTurn(lock, Turn::Intro);
  while (now_ < tick) {
    if (lineDone_) {
      now_ = tick;
      break;
    }
    // The line waits (it handed the turn over): it goes on at once when the
    // intro has woken it, else at its deadline if that comes first.
    const bool ready = LineReady();
    if (!ready && lineUntil_ > tick) {
      now_ = tick;
      break;
    }
    if (!ready) now_ = std::max(now_, lineUntil_);
    turn_ = Turn::Line;
    changed_.notify_all();
    TakeTurn(lock, Turn::Intro);
  }
}

void DoorTime::IntroAway() {
  std::lock_guard lock(mutex_);
  if (!haveIntroThread_) {
    introThread_ = std::this_thread::get_id();
    haveIntroThread_ = true;
  }
  if (introAway_) return;
  introAway_ = true;
  if (turn_ == Turn::Intro && !lineDone_) {
    turn_ = Turn::Line;
    changed_.notify_all();
  }
}

void DoorTime::IntroBack() {
  std::lock_guard lock(mutex_);
  introAway_ = false;
}

void DoorTime::LineDone() {
  std::lock_guard lock(mutex_);
  lineDone_ = true;
  lineFds_.clear();
  caller_.Read();  // the door's last bytes, as they went
  turn_ = Turn::Intro;
  changed_.notify_all();
}

// The line's wait: the caller served, the descriptors polled without
// waiting; with nothing ready, time moves to the deadline (or the caller's
// next action), by the intro's hand or, while the intro is away, by the
// line's own. A wait whose deadline has passed still takes a tick, as
// every poll() takes its time: a deadline that rounds to now is no spin.
int DoorTime::Wait(yex::Clock& clock, pollfd* fds, nfds_t count, uint64_t until) {
  (void)clock;
  std::unique_lock lock(mutex_);
  until = std::max(until, now_ + 1);
  if (now_ == spinTick_) {
    if (++spins_ > 200000) {
      Fail("the line spins at one tick");
      errno = EIO;
      return -1;
    }
  } else {
    spinTick_ = now_;
    spins_ = 0;
  }
  for (;;) {
    if (now_ > Ticks(virtualSeconds_)) {
      Fail("the session outlasts its limit of " + std::to_string(virtualSeconds_) + " s");
      errno = EIO;
      return -1;
    }
    if (std::chrono::steady_clock::now() > wallEnd_) {
      Fail("the session outlasts its wall limit");
      errno = EIO;
      return -1;
    }
    caller_.Serve();
    const int ready = poll(fds, count, 0);
    if (ready != 0) return ready;
    if (now_ >= until) return 0;
    const uint64_t deadline = std::min(until, std::max(now_ + 1, caller_.NextTick()));
    if (introAway_) {
      now_ = deadline;
      continue;
    }
    lineUntil_ = deadline;
    lineFds_.assign(fds, fds + count);
    turn_ = Turn::Intro;
    changed_.notify_all();
    TakeTurn(lock, Turn::Line);
    lineFds_.clear();
  }
}

}  // namespace yextest
