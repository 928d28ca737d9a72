/*
 * Carries single bytes through a pipe whose two ends never block and are closed on exec.
 */
#include "front/terminal/detail/pipe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace yex::term {

Pipe::Pipe() {
  if (pipe(fds_) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  for (int fd : fds_) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

Pipe::~Pipe() {
  close(fds_[0]);
  close(fds_[1]);
}

// A full pipe drops the byte: the write end is nonblocking and the result is ignored.
void Pipe::Put(uint8_t byte) const { (void)!write(fds_[1], &byte, 1); }

bool Pipe::Get(uint8_t* byte) const { return read(fds_[0], byte, 1) == 1; }

void Pipe::Drain() const {
  uint8_t drain[64];
  while (read(fds_[0], drain, sizeof drain) > 0) {
  }
}

}  // namespace yex::term
