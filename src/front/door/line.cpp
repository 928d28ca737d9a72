#include "front/door/detail/line.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include "signals/catcher.h"

namespace yex::door {

namespace {

// What the door changed on descriptors it shares with the board, for
// RestoreLine, which a signal handler calls.
struct SavedStdio {
  int inFd = -1, outFd = -1;
  bool haveModes = false;  // the input terminal's modes, taken for raw keys
  termios modes{};
  bool haveOutModes = false;  // the output terminal's, read after the input's changed
  termios outModes{};
  int inFlags = -1, outFlags = -1;
};
SavedStdio g_saved;
volatile sig_atomic_t g_stdioChanged = 0;

// A crash gives the modes back in the handler itself, then takes its
// course. (The signals that end a door, a board's SIGTERM or SIGHUP, are
// the session's to answer: see RunDoor.)
void OnCrashSignal(int) { RestoreLine(); }

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

int SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return flags;
}

}  // namespace

void RestoreLine() {
  if (!g_stdioChanged) return;
  // In the reverse order of TakeOver: where both are one open terminal (a
  // board's 0, 1 and 2 are often copies of one descriptor), the output's
  // modes and flags were read after the input's were changed.
  if (g_saved.haveOutModes) tcsetattr(g_saved.outFd, TCSANOW, &g_saved.outModes);
  if (g_saved.haveModes) tcsetattr(g_saved.inFd, TCSANOW, &g_saved.modes);
  if (g_saved.outFlags >= 0 && g_saved.outFd != g_saved.inFd) fcntl(g_saved.outFd, F_SETFL, g_saved.outFlags);
  if (g_saved.inFlags >= 0) fcntl(g_saved.inFd, F_SETFL, g_saved.inFlags);
  g_stdioChanged = 0;
}

// Non-blocking descriptors that the board shares, their flags kept to give
// back; for a terminal the door reads keys from, raw mode; for a terminal it
// writes to, output as it is written (the door sends CR LF itself, which
// the terminal's output processing would make CR CR LF).
void Line::TakeOver(bool rawMode) {
  crash_.emplace(OnCrashSignal);
  g_saved = SavedStdio{};
  g_saved.inFd = readFd_;
  g_saved.outFd = writeFd_;
  if (rawMode && tcgetattr(readFd_, &g_saved.modes) == 0) g_saved.haveModes = true;
  g_stdioChanged = 1;
  if (g_saved.haveModes) {
    termios raw = g_saved.modes;
    // Keys one at a time and unechoed; Ctrl-C comes as a byte (the break),
    // not as a signal; output as it is written (the door sends CR LF).
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(readFd_, TCSANOW, &raw);
  }
  termios out{};
  if (tcgetattr(writeFd_, &out) == 0 && (out.c_oflag & OPOST)) {
    g_saved.outModes = out;
    g_saved.haveOutModes = true;
    out.c_oflag &= ~tcflag_t(OPOST);
    tcsetattr(writeFd_, TCSANOW, &out);
  }
  g_saved.inFlags = SetNonBlocking(readFd_);
  if (writeFd_ != readFd_) g_saved.outFlags = SetNonBlocking(writeFd_);
}

std::unique_ptr<Line> Line::FromHandle(int fd, bool socketRequired) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    throw LineError("the caller's handle " + std::to_string(fd) + " is not open: " + std::strerror(errno));
  }
  bool socket = S_ISSOCK(st.st_mode);
  if (socketRequired && !socket) throw LineError("the caller's handle " + std::to_string(fd) + " is not a socket");
  if (!socket && !S_ISCHR(st.st_mode)) {
    throw LineError("the caller's handle " + std::to_string(fd) + " is neither a socket nor a serial line");
  }
  auto line = std::unique_ptr<Line>(new Line(fd, fd, socket));
  // A serial line keeps the speed and modes the board gave it, but for its
  // output processing while the door writes.
  if (!socket) line->TakeOver(false);
  return line;
}

std::unique_ptr<Line> Line::FromStdio(bool callersOnly) {
  struct stat in {
  }, out{};
  if (fstat(STDIN_FILENO, &in) != 0 || fstat(STDOUT_FILENO, &out) != 0) {
    throw LineError("standard input and output must be open for the caller");
  }
  auto callers = [](int fd, const struct stat& st) { return S_ISSOCK(st.st_mode) || isatty(fd); };
  if (callersOnly && !(callers(STDIN_FILENO, in) && callers(STDOUT_FILENO, out))) {
    throw LineError("the caller's handle -1 is standard input and output, and they are not the caller's "
                    "(neither a terminal nor a socket)");
  }
  // A socket on standard input (inetd style) needs no changes at all.
  if (IsSocket(STDIN_FILENO) && IsSocket(STDOUT_FILENO)) {
    return std::unique_ptr<Line>(new Line(STDIN_FILENO, STDOUT_FILENO, true));
  }
  auto line = std::unique_ptr<Line>(new Line(STDIN_FILENO, STDOUT_FILENO, false));
  line->TakeOver(true);
  return line;
}

// The crash handlers go once crash_ does, after this.
Line::~Line() {
  if (crash_) RestoreLine();
}

long Line::Read(uint8_t* buffer, size_t size) {
  ssize_t n = socket_ ? recv(readFd_, buffer, size, MSG_DONTWAIT) : read(readFd_, buffer, size);
  if (n > 0) return long(n);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  if (n == 0 && socket_) return kInputEnded;
  return -1;
}

long Line::Write(const char* data, size_t size) {
  ssize_t n = socket_ ? send(writeFd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) : write(writeFd_, data, size);
  if (n >= 0) return long(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  return -1;
}

void Line::SetCharset(bool) {}

void MakeWakePair(int fds[2]) {
  if (pipe(fds) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  for (int i = 0; i < 2; ++i) {
    fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    fcntl(fds[i], F_SETFD, FD_CLOEXEC);
  }
}

void WakeUp(int writeFd) {
  char b = 1;
  (void)!write(writeFd, &b, 1);
}

void DrainWake(int readFd) {
  char drain[64];
  while (read(readFd, drain, sizeof drain) > 0) {
  }
}

void CloseWakePair(int fds[2]) {
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) close(fds[i]);
    fds[i] = -1;
  }
}

size_t Line::Unsent() const {
  int queued = 0;
  if (socket_ && ioctl(writeFd_, SIOCOUTQ, &queued) == 0 && queued > 0) return size_t(queued);
  return 0;
}

}  // namespace yex::door
