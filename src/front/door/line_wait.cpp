/*
 * Waits in poll() on the line's descriptors, at most until a deadline in the clock's ticks.
 */
#include "front/door/detail/line_wait.h"

namespace yex::door {

namespace {

class PollWait final : public LineWait {
 public:
  int Wait(Clock& clock, pollfd* fds, nfds_t count, uint64_t until) override {
    const uint64_t now = clock.Now();
    const uint64_t left = until > now ? until - now : 0;
    // Rounded up: one tick left waits 1 ms, not 0, which would return before `until`.
    return poll(fds, count, int((left + kTicksPerMs - 1) / kTicksPerMs));
  }
};

}  // namespace

std::unique_ptr<LineWait> MakePollWait() { return std::make_unique<PollWait>(); }

}  // namespace yex::door
