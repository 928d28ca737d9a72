// The real clock's wait on Windows: select() on the sockets (the caller's,
// or the pairs that stand for standard input and output, and the wakes).
// A socket select() calls readable may hold bytes, or the end of the
// caller's input, or an error: the read that follows tells which, as after
// poll() on Linux.
#include <winsock2.h>

#include <cerrno>

#include "front/door/detail/line_wait.h"

namespace yex::door {

namespace {

class SelectWait final : public LineWait {
 public:
  int Wait(Clock& clock, pollfd* fds, nfds_t count, uint64_t until) override {
    fd_set readable, writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    bool any = false;
    for (nfds_t i = 0; i < count; ++i) {
      fds[i].revents = 0;
      if (fds[i].fd == INVALID_SOCKET) continue;
      if (fds[i].events & POLLIN) FD_SET(fds[i].fd, &readable);
      if (fds[i].events & POLLOUT) FD_SET(fds[i].fd, &writable);
      any = any || (fds[i].events & (POLLIN | POLLOUT));
    }
    const uint64_t now = clock.Now();
    const uint64_t left = until > now ? until - now : 0;
    const uint64_t ms = (left + kTicksPerMs - 1) / kTicksPerMs;
    if (!any) {
      // select() with no socket is an error on Windows, not a sleep.
      Sleep(DWORD(ms));
      return 0;
    }
    timeval timeout{long(ms / 1000), long(ms % 1000 * 1000)};
    int ready = select(0, &readable, &writable, nullptr, &timeout);
    if (ready == SOCKET_ERROR) {
      errno = WSAGetLastError() == WSAEINTR ? EINTR : EBADF;
      return -1;
    }
    int answered = 0;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].fd == INVALID_SOCKET) continue;
      if ((fds[i].events & POLLIN) && FD_ISSET(fds[i].fd, &readable)) fds[i].revents |= POLLIN;
      if ((fds[i].events & POLLOUT) && FD_ISSET(fds[i].fd, &writable)) fds[i].revents |= POLLOUT;
      answered += fds[i].revents != 0;
    }
    return answered;
  }
};

}  // namespace

std::unique_ptr<LineWait> MakePollWait() { return std::make_unique<SelectWait>(); }

}  // namespace yex::door
