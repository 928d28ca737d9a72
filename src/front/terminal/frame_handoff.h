// Frames from the intro's thread to the terminal's: the latest due frame
// waits in a slot, so that a slow terminal drops frames instead of slowing
// the intro.
#ifndef YEX_FRONT_TERMINAL_FRAME_HANDOFF_H
#define YEX_FRONT_TERMINAL_FRAME_HANDOFF_H

#include <cstdint>
#include <memory>
#include <mutex>

#include "front/terminal/pipe.h"
#include "pc/frame.h"
#include "pc/machine.h"

namespace yex {

// Which retraces a terminal is sent: every n-th, n the smallest that keeps
// to `maxFps` (35 gives every second one, half the retrace rate).
class FramePacer {
 public:
  explicit FramePacer(double maxFps);
  int interval() const { return interval_; }
  // Retrace k is to be drawn.
  bool Due(uint64_t k);

 private:
  int interval_ = 2;
  bool started_ = false;
  uint64_t last_ = 0;
};

namespace term {

class FrameHandoff {
 public:
  explicit FrameHandoff(double maxFps) : pacer_(maxFps) {}

  // Readable when there is something new: a frame, a stop, a Wake.
  int fd() const { return wake_.fd(); }
  void Wake() { wake_.Put(1); }

  // The intro's thread: retrace k, kept if it is due.
  void Offer(uint64_t k, const FrameView& frame);
  // The intro's thread: the adapter left or entered graphics; a frame still
  // waiting is of the old mode.
  void SetGraphics(bool graphics);
  // Any thread: the terminal's thread is to end.
  void Stop();

  // The terminal's thread: the waiting frame, if there is one and the
  // adapter is in graphics (it stays the current frame until the next Take).
  const FrameCopy* Take();
  // The terminal's thread: the current frame is to be drawn again.
  void Repeat();
  bool stopped();

 private:
  FramePacer pacer_;  // the intro's thread only
  Pipe wake_;

  std::mutex lock_;  // guards what follows, to the next blank line
  bool stop_ = false;
  bool graphics_ = false;
  bool pending_ = false;
  std::unique_ptr<FrameCopy> waiting_ = std::make_unique<FrameCopy>();

  std::unique_ptr<FrameCopy> current_ = std::make_unique<FrameCopy>();  // the terminal's thread
};

}  // namespace term
}  // namespace yex

#endif
