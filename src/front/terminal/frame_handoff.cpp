/*
 * Paces retraces and passes them between two threads through two buffers: Offer fills the waiting
 * one, and Take swaps it with the current one under the lock, so that the frame returned can be
 * read without it.
 */
#include "front/terminal/frame_handoff.h"

#include <algorithm>
#include <cmath>

namespace yex {

FramePacer::FramePacer(double maxFps) {
  // A hair of slack, so that 35 a second means every second retrace
  // (35.04 a second) and not every third.
  interval_ = std::max(1, int(std::ceil(kRetraceHz / maxFps - 0.01)));
}

bool FramePacer::Due(uint64_t k) {
  if (started_ && k < last_ + uint64_t(interval_)) return false;
  started_ = true;
  last_ = k;
  return true;
}

namespace term {

void FrameHandoff::Offer(uint64_t k, const FrameView& frame) {
  if (!pacer_.Due(k)) return;
  {
    std::lock_guard lock(lock_);
    waiting_->Take(frame);
    pending_ = true;
  }
  Wake();
}

void FrameHandoff::SetGraphics(bool graphics) {
  std::lock_guard lock(lock_);
  graphics_ = graphics;
  pending_ = false;
}

void FrameHandoff::Stop() {
  {
    std::lock_guard lock(lock_);
    stop_ = true;
  }
  Wake();
}

const FrameCopy* FrameHandoff::Take() {
  // Drained before the look at the slot: a wake that comes later stays in the pipe and is not
  // lost.
  wake_.Drain();
  std::lock_guard lock(lock_);
  if (!graphics_ || !pending_) return nullptr;
  current_.swap(waiting_);
  pending_ = false;
  return current_.get();
}

// A newer waiting frame goes instead. Nothing is woken here, so the caller has to come to Take by
// itself.
void FrameHandoff::Repeat() {
  std::lock_guard lock(lock_);
  if (!pending_) {
    *waiting_ = *current_;
    pending_ = true;
  }
}

bool FrameHandoff::stopped() {
  std::lock_guard lock(lock_);
  return stop_;
}

}  // namespace term
}  // namespace yex
