// A pipe that wakes a poll: bytes written on one thread, read on another.
// Neither end blocks, and neither is inherited by child processes.
#ifndef YEX_FRONT_TERMINAL_DETAIL_PIPE_H
#define YEX_FRONT_TERMINAL_DETAIL_PIPE_H

#include <cstdint>

namespace yex::term {

class Pipe {
 public:
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // The end to poll.
  int fd() const { return fds_[0]; }
  // Async-signal-safe; a full pipe drops the byte.
  void Put(uint8_t byte) const;
  // The next byte, if one is waiting.
  bool Get(uint8_t* byte) const;
  // Everything waiting, thrown away.
  void Drain() const;

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace yex::term

#endif
