// How many bytes the pixel modes may send: at most `limit` in any second. A
// frame drawn whole (a step of a fade) is tens or hundreds of kilobytes; one
// that does not fit in the second is not sent, and a later one goes in its
// place once the bytes sent a second before have passed, so that a slow or
// busy link drops frames rather than filling up.
#ifndef YEX_FRONT_TERMINAL_DETAIL_BYTE_BUDGET_H
#define YEX_FRONT_TERMINAL_DETAIL_BYTE_BUDGET_H

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "front/terminal/detail/renderer.h"

namespace yex::term {

// The pixel modes' limit, a little under the 1.5 MB a second they are to
// keep to, for what a frame sends besides its pixels.
inline constexpr size_t kPixelBytesPerSecond = 1'450'000;

// What was sent in the last second, on a clock of seconds that only goes
// forward.
class SendWindow {
 public:
  explicit SendWindow(size_t limit) : limit_(limit) {}

  // `bytes` more fit in the second up to `t`.
  bool Room(size_t bytes, double t);
  void Sent(size_t bytes, double t);
  // Seconds after `t` until `bytes` fit.
  double Wait(size_t bytes, double t);

 private:
  void Forget(double t);
  size_t limit_;
  size_t inWindow_ = 0;
  std::deque<std::pair<double, size_t>> sent_;
};

// A renderer under a send window: a frame that does not fit is taken back,
// the renderer as if it had never seen it.
class MeteredRenderer {
 public:
  MeteredRenderer(std::unique_ptr<FrameRenderer> renderer, std::optional<SendWindow> window)
      : renderer_(std::move(renderer)), window_(window) {}

  FrameRenderer& renderer() { return *renderer_; }

  // Appends the frame to `out` (which sends `extra` bytes more with it);
  // false, with nothing appended, when it does not fit.
  bool Render(const FrameView& frame, double t, std::string& out, size_t extra = 0);
  // Seconds after `t` until the frame held back may fit; -1 when none is.
  double Retry(double t);

 private:
  std::unique_ptr<FrameRenderer> renderer_;
  std::optional<SendWindow> window_;
  size_t held_ = 0;  // the size of the frame held back; 0 when none is
};

}  // namespace yex::term

#endif
