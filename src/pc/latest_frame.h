// The newest frame, from the intro's thread to a front end's: every front
// end that draws on a thread of its own (the window, the terminal, the
// door) keeps only the latest frame, so that a slow display or line drops
// frames instead of slowing the intro. Each gives only its way of being
// woken: an SDL event, a pipe, a condition variable.
#ifndef YEX_PC_LATEST_FRAME_H
#define YEX_PC_LATEST_FRAME_H

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "pc/frame.h"
#include "pc/machine.h"

namespace yex {

// Which retraces a front end is sent: every n-th.
class FramePacer {
 public:
  // n the smallest that keeps to `maxFps` (35 gives every second one, half
  // the retrace rate).
  explicit FramePacer(double maxFps);
  static FramePacer Every(int n);
  int interval() const { return interval_; }
  // Retrace k is to be drawn.
  bool Due(uint64_t k);
  // The next retrace is due, whatever came before.
  void Restart() { started_ = false; }

 private:
  FramePacer() = default;
  int interval_ = 1;
  bool started_ = false;
  uint64_t last_ = 0;
};

class LatestFrameSink final : public FrameSink {
 public:
  // `wake` is called on the intro's thread once a frame waits or the mode
  // changed.
  LatestFrameSink(std::function<void()> wake, FramePacer pacer);

  // The intro's thread: a due retrace that shows something other than the
  // last one kept is copied and waits, in place of any still waiting.
  void OnRetrace(uint64_t k, const FrameView& frame) override;
  // The intro's thread: a frame still waiting is of the old mode and goes;
  // the next retrace is due and kept whatever it shows.
  void OnModeChange(bool graphics) override;

  // The drawing thread: a frame waits.
  bool pending();
  // The drawing thread: the waiting frame, swapped into `frame` (whose old
  // copy is reused); false when none waits.
  bool Take(std::unique_ptr<FrameCopy>& frame);
  // The drawing thread: `frame` is to be drawn again, unless a newer one
  // waits.
  void Repeat(const FrameCopy& frame);
  // Any thread: the waiting frame is not to be drawn.
  void Drop();

 private:
  std::function<void()> wake_;
  FramePacer pacer_;  // the intro's thread only, as is what follows
  FrameCopy last_;    // the last frame kept, to leave out the same again
  bool haveLast_ = false;

  std::mutex lock_;  // guards what follows
  bool pending_ = false;
  std::unique_ptr<FrameCopy> waiting_ = std::make_unique<FrameCopy>();
};

}  // namespace yex

#endif
