#include "front/door/pacer.h"

#include <algorithm>

namespace yex::door {

LinePacer::LinePacer(long baud) {
  if (baud <= 0) return;
  rate_ = double(baud) / 10.0;
  burst_ = std::max(rate_ / 35.0, 24.0);
  tokens_ = burst_;
}

void LinePacer::Refill(double now) {
  if (!started_) {
    started_ = true;
    last_ = now;
  }
  if (now > last_) {
    tokens_ = std::min(burst_, tokens_ + (now - last_) * rate_);
    last_ = now;
  }
}

size_t LinePacer::Allowance(double now) {
  if (!limited()) return kUnlimited;
  Refill(now);
  return tokens_ >= burst_ ? size_t(tokens_) : 0;
}

void LinePacer::Spend(size_t bytes, double now) {
  if (!limited()) return;
  Refill(now);
  // A send may go over its allowance by the cell it ended on: a debt the
  // next sends wait out.
  tokens_ -= double(bytes);
}

double LinePacer::Wait(double now) {
  if (!limited()) return 0;
  Refill(now);
  return tokens_ >= burst_ ? 0 : (burst_ - tokens_) / rate_;
}

}  // namespace yex::door
