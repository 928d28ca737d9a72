// The line's speed as a budget of bytes: the baud rate over ten bits a byte
// (start, eight data, stop), refilling as time passes and holding no more
// than a 35th of a second's worth, so that what goes out never runs ahead
// of the line by more than that. Time is in seconds from any start, so that
// the real clock and the virtual one both drive it.
#ifndef YEX_FRONT_DOOR_PACER_H
#define YEX_FRONT_DOOR_PACER_H

#include <cstddef>
#include <cstdint>

namespace yex::door {

class LinePacer {
 public:
  // 0: no limit.
  explicit LinePacer(long baud);

  bool limited() const { return rate_ > 0; }
  double bytesPerSecond() const { return rate_; }
  // The most one send takes: a 35th of a second's bytes, at least 24.
  size_t burst() const { return size_t(burst_); }

  // Bytes that may go at `now`: 0 while the budget is short of a burst,
  // so that sends come in bursts and not a byte at a time.
  size_t Allowance(double now);
  void Spend(size_t bytes, double now);
  // Seconds from `now` until the next burst may go.
  double Wait(double now);

  static constexpr size_t kUnlimited = SIZE_MAX / 2;

 private:
  void Refill(double now);
  double rate_ = 0, burst_ = 0, tokens_ = 0, last_ = 0;
  bool started_ = false;
};

}  // namespace yex::door

#endif
