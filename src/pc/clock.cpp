// The two clocks a Machine runs on, in VGA dot-clock ticks from start: the
// virtual one (machine.h), which jumps, and the real one, which sleeps.
#include <chrono>
#include <thread>

#if defined(__linux__)
#include <sys/prctl.h>
#include <cerrno>
#include <ctime>
#endif

#include "pc/machine.h"

namespace yex {

namespace {

class RealClock final : public Clock {
 public:
  bool IsVirtual() const override { return false; }
  uint64_t Now() override {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now() - start_).count();
    return uint64_t(ns) * kTicksPerMs / 1'000'000;  // 25,175 ticks a million nanoseconds
  }
  // Sleeps, never spins: the intro's delays and retrace waits come here
  // hundreds of times a second. On Linux an absolute deadline on the
  // monotonic clock (the steady clock's) with the timer slack cut from the
  // default 50 us to 1 us wakes within tens of microseconds of it.
  void SleepUntil(uint64_t tick) override {
    auto deadline = start_ + std::chrono::nanoseconds(tick * 1'000'000 / kTicksPerMs);
#if defined(__linux__)
    static thread_local bool slackSet = false;
    if (!slackSet) {
      prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
      slackSet = true;
    }
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec ts{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
#else
    std::this_thread::sleep_until(deadline);
#endif
  }

 private:
  using Steady = std::chrono::steady_clock;
  Steady::time_point start_ = Steady::now();
};

}  // namespace

std::unique_ptr<Clock> MakeVirtualClock() { return std::make_unique<VirtualClock>(); }
std::unique_ptr<Clock> MakeRealClock() { return std::make_unique<RealClock>(); }

}  // namespace yex
