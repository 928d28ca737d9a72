// How many bytes a second the pixel modes may send: a frame goes out only
// once the bytes before it are paid for at `rate` a second, with up to
// `burst` bytes saved up while little was sent. A frame drawn whole (every
// step of a fade) is hundreds of kilobytes; frames are dropped rather than
// the link filled, so that in any second no more than rate + burst + one
// frame is sent.
#ifndef YEX_FRONT_TERMINAL_BYTE_BUDGET_H
#define YEX_FRONT_TERMINAL_BYTE_BUDGET_H

#include <algorithm>
#include <cstddef>

namespace yex::term {

class ByteBudget {
 public:
  ByteBudget(double rate, double burst) : rate_(rate), burst_(burst), balance_(burst) {}

  // A frame may go out at `t` seconds (on any clock that only goes forward).
  bool Allows(double t) {
    Refill(t);
    return balance_ >= 0;
  }
  void Spend(size_t bytes, double t) {
    Refill(t);
    balance_ -= double(bytes);
  }
  // Seconds after `t` until a frame may go out.
  double Wait(double t) const {
    double balance = std::min(burst_, balance_ + (t - last_) * rate_);
    return balance >= 0 ? 0 : -balance / rate_;
  }

 private:
  void Refill(double t) {
    if (t > last_) balance_ = std::min(burst_, balance_ + (t - last_) * rate_);
    last_ = std::max(last_, t);
  }
  double rate_, burst_, balance_;
  double last_ = 0;
};

// The pixel modes' budget: 1.5 MB in the busiest second at most, with room
// for a frame drawn whole.
inline constexpr double kPixelBytesPerSecond = 1'000'000;
inline constexpr double kPixelBurstBytes = 100'000;

}  // namespace yex::term

#endif
