/*
 * Thins out retraces, then hands the newest changed frame to a drawing thread through one waiting
 * copy under a lock.
 */
#include "pc/latest_frame.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace yex {

// For 35: 70.086 / 35 - 0.01 is about 1.99, rounded up to 2; without the slack it would be 3.
FramePacer::FramePacer(double maxFps) {
  // A hair of slack, so that 35 a second means every second retrace
  // (35.04 a second) and not every third.
  interval_ = std::max(1, int(std::ceil(kRetraceHz / maxFps - 0.01)));
}

FramePacer FramePacer::Every(int n) {
  FramePacer pacer;
  pacer.interval_ = std::max(1, n);
  return pacer;
}

bool FramePacer::Due(uint64_t k) {
  if (started_ && k < last_ + uint64_t(interval_)) return false;
  started_ = true;
  last_ = k;
  return true;
}

LatestFrameSink::LatestFrameSink(std::function<void()> wake, FramePacer pacer)
    : wake_(std::move(wake)), pacer_(pacer) {}

void LatestFrameSink::OnRetrace(uint64_t k, const FrameView& frame) {
  if (!pacer_.Due(k)) return;
  // The pacer has already counted this retrace, so a change right after a repeat waits a full
  // interval.
  if (haveLast_ && last_.Same(frame)) return;
  last_.Take(frame);
  haveLast_ = true;
  {
    std::lock_guard lock(lock_);
    waiting_->Take(frame);
    pending_ = true;
  }
  // Called with the lock released, so wake_ may itself call pending or Take.
  wake_();
}

void LatestFrameSink::OnModeChange(bool) {
  pacer_.Restart();
  haveLast_ = false;
  Drop();
  wake_();
}

bool LatestFrameSink::pending() {
  std::lock_guard lock(lock_);
  return pending_;
}

// `frame` must own a copy, since the swap makes it the next buffer OnRetrace writes to.
bool LatestFrameSink::Take(std::unique_ptr<FrameCopy>& frame) {
  std::lock_guard lock(lock_);
  if (!pending_) return false;
  frame.swap(waiting_);
  pending_ = false;
  return true;
}

void LatestFrameSink::Repeat(const FrameCopy& frame) {
  std::lock_guard lock(lock_);
  if (pending_) return;
  *waiting_ = frame;
  pending_ = true;
}

void LatestFrameSink::Drop() {
  std::lock_guard lock(lock_);
  pending_ = false;
}

}  // namespace yex
