#include "front/web/detail/web_clock.h"

#include <emscripten.h>

extern "C" {
// From yex_library.js: returns at the page's next animation frame.
void yex_wait_frame();
// Tells the page how much of its time the intro has let go by.
void yex_page_time_skipped(double ms);
}

namespace yex {

namespace {

// Waits shorter than a display frame do not yield one by one: the intro's
// time runs ahead of the page's until it is ahead, then waits for the next
// animation frame, so a trail frame every 2 ms still gives eight of them a
// frame and the retraces keep their 70.086 Hz on average.
//
// When the page's time has run far ahead (the tab was hidden and animation
// frames stopped, or the machine is too slow), the intro does not replay the
// missed time at full speed: it takes up again from where it was.
constexpr double kMaxLagMs = 100.0;

class WebClock final : public Clock {
 public:
  explicit WebClock(void (*beforeYield)()) : beforeYield_(beforeYield), originMs_(emscripten_get_now()) {}

  bool IsVirtual() const override { return false; }
  uint64_t Now() override { return now_; }

  void SleepUntil(uint64_t tick) override {
    if (tick > now_) now_ = tick;
    while (PageMs() < IntroMs()) {
      if (beforeYield_ != nullptr) beforeYield_();
      yex_wait_frame();
      double lag = PageMs() - IntroMs();
      if (lag > kMaxLagMs) {
        originMs_ += lag;
        yex_page_time_skipped(lag);
      }
    }
  }

 private:
  double PageMs() const { return emscripten_get_now() - originMs_; }
  double IntroMs() const { return double(now_) / double(kTicksPerMs); }

  void (*beforeYield_)();
  double originMs_;
  uint64_t now_ = 0;
};

}  // namespace

std::unique_ptr<Clock> MakeWebClock(void (*beforeYield)()) { return std::make_unique<WebClock>(beforeYield); }

}  // namespace yex
