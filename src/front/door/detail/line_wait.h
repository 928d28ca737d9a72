// The session's waits on the caller's line, on the Machine's clock: until a
// tick, or until one of the descriptors is ready. The real clock's is
// poll() with the time left; another clock gives its own, so that the
// session's deadlines (pacing, the baud rate, the idle limits) fall on its
// time and not the wall's.
#ifndef YEX_FRONT_DOOR_DETAIL_LINE_WAIT_H
#define YEX_FRONT_DOOR_DETAIL_LINE_WAIT_H

#include <poll.h>

#include <cstdint>
#include <memory>

#include "pc/machine.h"

namespace yex::door {

class LineWait {
 public:
  virtual ~LineWait() = default;
  // As poll() answers: how many of `fds` are ready (their revents set), 0
  // once `clock` has reached `until`, -1 with errno.
  virtual int Wait(Clock& clock, pollfd* fds, nfds_t count, uint64_t until) = 0;

  // Where the intro's thread stops taking time from the clock (it waits on
  // the session: for the terminal's answers, for the line's last bytes)
  // and where it may take it again (the line lets it start), each told on
  // the thread that causes it; and the line's thread has made its last
  // wait. A wait that keeps its own time moves it alone while the intro is
  // away. poll() on the real clock needs none of this.
  virtual void IntroAway() {}
  virtual void IntroBack() {}
  virtual void LineDone() {}
};

// poll() for the time from the clock's now to `until`, in whole
// milliseconds rounded up.
std::unique_ptr<LineWait> MakePollWait();

}  // namespace yex::door

#endif
