// The caller's line: the socket (or serial port) a board hands the door by
// its descriptor, or standard input and output. Reads and writes never
// block. On a socket the door changes nothing: no terminal modes, not even
// the descriptor's flags, which the board shares. Other descriptors are made
// non-blocking, a standard input that is a terminal (a board's
// pseudo-terminal) gives keys one at a time, unechoed, and a terminal the
// door writes to takes its bytes as they are (no CR added before LF); all
// of that is given back however the door ends.
//
// On Windows (line_windows.cpp) the handle is a Winsock socket, and the
// door never changes its mode: it sends and receives only when select()
// says the socket is ready. Standard input and output that are not sockets
// (a console, pipes) are carried by a thread each to and from a pair of
// loopback sockets, so that the session waits on sockets alone; a console
// keeps its keys unechoed and one at a time, and takes escape sequences, in
// the door's code page, all given back at the end.
#ifndef YEX_FRONT_DOOR_DETAIL_LINE_H
#define YEX_FRONT_DOOR_DETAIL_LINE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "signals/catcher.h"

namespace yex::door {

// A handle or a standard stream the door cannot use.
struct LineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Line {
 public:
  // The descriptor a drop file names: a socket for telnet; for a serial
  // line, an open terminal device or socket.
  static std::unique_ptr<Line> FromHandle(int fd, bool socketRequired);
  // Standard input and output; with callersOnly, only where they are a
  // terminal or a socket (a drop file's handle -1 says the board runs the
  // door on them), not files or pipes the board left there.
  static std::unique_ptr<Line> FromStdio(bool callersOnly = false);
  ~Line();
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  int readFd() const { return readFd_; }
  int writeFd() const { return writeFd_; }
  bool isSocket() const { return socket_; }

  // Bytes read into `buffer`: 0 when none are waiting; kInputEnded at the
  // end of a socket's input, which is no hang-up (the caller may still be
  // reading: a script's end of input, a proxy's half-close); -1 when the
  // caller is gone (an error, or the end of a terminal's or pipe's input).
  long Read(uint8_t* buffer, size_t size);
  static constexpr long kInputEnded = -2;
  // Bytes written: 0 when the line takes none now; -1 when the caller is gone.
  long Write(const char* data, size_t size);
  // Bytes written that the system has not sent yet (a socket's queue); 0
  // where that is not known (on Windows).
  size_t Unsent() const;
  // The caller's characters, for a console the door writes to (Windows:
  // its code page, 437 or UTF-8); elsewhere the terminal's are its own.
  void SetCharset(bool utf8);

 private:
  Line(int readFd, int writeFd, bool socket) : readFd_(readFd), writeFd_(writeFd), socket_(socket) {}
  void TakeOver(bool rawMode);
  int readFd_, writeFd_;
  bool socket_;
#if defined(_WIN32)
  // Standard input and output carried to and from sockets; the input's
  // thread may outlive the line, and holds it to the process's end.
  struct Bridge;
  Bridge* bridge_ = nullptr;
#else
  // Once it changes something: a crash gives it back before it ends the
  // door.
  std::optional<sig::OnCrash> crash_;
#endif
};

// A pair of descriptors the line's thread waits on beside the line, for
// another thread to wake it: a pipe, or on Windows two loopback sockets
// (what its wait takes). Both non-blocking, and neither inherited. Throws
// std::runtime_error when it cannot be made.
void MakeWakePair(int fds[2]);
// One byte into the pair's write end (safe from any thread, and on POSIX
// in a signal handler); all that came out of its read end.
void WakeUp(int writeFd);
void DrainWake(int readFd);
void CloseWakePair(int fds[2]);

// What the door changed on the descriptors it shares with the board given
// back; safe in a signal handler, and to call twice.
void RestoreLine();

}  // namespace yex::door

#endif
