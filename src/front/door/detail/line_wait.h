// The session's waits on the caller's line, on the Machine's clock: until a
// tick, or until one of the descriptors is ready. The real clock's is
// poll() with the time left (on Windows, select() on the sockets, which is
// all the line and its wakes are there); another clock gives its own, so
// that the session's deadlines (pacing, the baud rate, the idle limits)
// fall on its time and not the wall's.
#ifndef YEX_FRONT_DOOR_DETAIL_LINE_WAIT_H
#define YEX_FRONT_DOOR_DETAIL_LINE_WAIT_H

#if defined(_WIN32)
#include <winsock2.h>  // its pollfd, POLLIN and POLLOUT
#else
#include <poll.h>
#endif

#include <cstdint>
#include <memory>

#include "pc/machine.h"

namespace yex::door {

#if defined(_WIN32)
using nfds_t = unsigned long;
#endif

// A descriptor to wait on: a pollfd whatever its fd's type (a SOCKET on
// Windows).
inline pollfd WaitEntry(int fd, short events) {
  pollfd p{};
  p.fd = decltype(p.fd)(fd);
  p.events = events;
  return p;
}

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

// poll() (select() on Windows) for the time from the clock's now to
// `until`, in whole milliseconds rounded up.
std::unique_ptr<LineWait> MakePollWait();

}  // namespace yex::door

#endif
