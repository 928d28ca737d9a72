/*
 * Keeps a log of what was sent in the last second and lets a frame out only when it fits beside
 * that. The metered renderer has to draw a frame to learn its size, so one that does not fit is
 * undone, and its size is kept to spare later draws and to time the retry.
 */
#include "front/terminal/detail/byte_budget.h"

namespace yex::term {

void SendWindow::Forget(double t) {
  while (!sent_.empty() && sent_.front().first <= t - 1.0) {
    inWindow_ -= sent_.front().second;
    sent_.pop_front();
  }
}

bool SendWindow::Room(size_t bytes, double t) {
  Forget(t);
  // A frame larger than the limit goes alone.
  return inWindow_ + bytes <= limit_ || inWindow_ == 0;
}

void SendWindow::Sent(size_t bytes, double t) {
  Forget(t);
  sent_.emplace_back(t, bytes);
  inWindow_ += bytes;
}

double SendWindow::Wait(size_t bytes, double t) {
  Forget(t);
  if (Room(bytes, t)) return 0;
  // Drops the log's entries oldest first until the bytes fit. With a limit of 100, 60 sent at 0.0
  // and 30 at 0.5, asking for 50 at 0.6 gives 30 + 50 once the first is gone, so 0.4 seconds.
  size_t left = inWindow_;
  for (const auto& [when, size] : sent_) {
    left -= size;
    if (left + bytes <= limit_ || left == 0) return when + 1.0 - t;
  }
  return 0;
}

bool MeteredRenderer::Render(const FrameView& frame, double t, std::string& out, size_t extra) {
  // A frame as large as the one held back would not fit either: not worth
  // the drawing.
  if (window_ && held_ > 0 && !window_->Room(held_, t)) return false;
  const size_t before = out.size();
  renderer_->Render(frame, out);
  const size_t bytes = out.size() - before;
  if (bytes == 0) return true;
  if (window_ && !window_->Room(bytes + extra, t)) {
    // The output and the renderer go back together, or the next frame would be drawn as changes to
    // one the terminal never got.
    out.resize(before);
    renderer_->Undo();
    held_ = bytes + extra;
    return false;
  }
  held_ = 0;
  if (window_) window_->Sent(bytes + extra, t);
  return true;
}

double MeteredRenderer::Retry(double t) {
  if (!window_ || held_ == 0) return -1;
  return window_->Wait(held_, t);
}

}  // namespace yex::term
