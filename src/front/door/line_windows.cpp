// The caller's line on Windows: the Winsock socket a board hands the door
// (inheritable, by its handle's number), or standard input and output.
// The board's socket is never changed: no blocking mode, no option; it is
// read and written only when select() says it is ready, and left open.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "front/door/detail/line.h"

namespace yex::door {

namespace {

// A send takes at most this much at a time: a socket select() calls
// writable takes it whole without waiting.
constexpr int kSendChunk = 16 * 1024;

void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw LineError("cannot start Winsock");
  });
}

// Wine (8) takes select() and recv() on a socket another process made and
// handed down, but refuses getsockopt() and send() on it (WSAENOTSOCK);
// it writes it as a file. Windows takes them all.
bool IsSocket(SOCKET s) {
  int type = 0;
  int size = sizeof type;
  if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0) return true;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval now{0, 0};
  return select(0, &set, nullptr, nullptr, &now) != SOCKET_ERROR;
}

bool Ready(SOCKET s, bool write) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval now{0, 0};
  return select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &now) == 1;
}

// send(), or where it says the handle is no socket (Wine's, above), the
// handle written as a file; SOCKET_ERROR and WSAGetLastError() as send's.
int Send(SOCKET s, const char* data, int size) {
  int n = send(s, data, size, 0);
  if (n != SOCKET_ERROR || WSAGetLastError() != WSAENOTSOCK) return n;
  DWORD written = 0;
  if (WriteFile(reinterpret_cast<HANDLE>(s), data, DWORD(size), &written, nullptr)) return int(written);
  WSASetLastError(WSAECONNRESET);
  return SOCKET_ERROR;
}

std::string Error(int code) { return "error " + std::to_string(code); }

// Two connected loopback sockets of our own, neither inherited.
void SocketPair(SOCKET pair[2]) {
  StartWinsock();
  auto make = [] {
    return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  };
  SOCKET listener = make();
  pair[0] = pair[1] = INVALID_SOCKET;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof a;
  bool ok = listener != INVALID_SOCKET && bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            listen(listener, 1) == 0 && getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size) == 0;
  if (ok) {
    pair[1] = make();
    ok = pair[1] != INVALID_SOCKET && connect(pair[1], reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  if (ok) {
    pair[0] = accept(listener, nullptr, nullptr);
    // Only our own end: another program could have come first.
    sockaddr_in mine{}, peer{};
    int mineSize = sizeof mine, peerSize = sizeof peer;
    ok = pair[0] != INVALID_SOCKET && getsockname(pair[1], reinterpret_cast<sockaddr*>(&mine), &mineSize) == 0 &&
         getpeername(pair[0], reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 && mine.sin_port == peer.sin_port &&
         mine.sin_addr.s_addr == peer.sin_addr.s_addr;
  }
  int error = WSAGetLastError();
  if (listener != INVALID_SOCKET) closesocket(listener);
  if (!ok) {
    for (int i = 0; i < 2; ++i) {
      if (pair[i] != INVALID_SOCKET) closesocket(pair[i]);
    }
    throw std::runtime_error("cannot make a pair of loopback sockets: " + Error(error));
  }
  for (int i = 0; i < 2; ++i) {
    u_long on = 1;
    ioctlsocket(pair[i], FIONBIO, &on);
    BOOL noDelay = TRUE;
    setsockopt(pair[i], IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
  }
}

// What the door changed on the console it shares with the board.
struct SavedConsole {
  HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
  DWORD inMode = 0, outMode = 0;
  bool haveIn = false, haveOut = false;
  UINT inCodePage = 0, outCodePage = 0;
};
SavedConsole g_saved;
std::atomic<bool> g_consoleChanged{false};

}  // namespace

// Standard input and output, each a thread away from a socket the session
// waits on: the input's thread reads what comes and sends it on, the
// output's writes what the session sent.
struct Line::Bridge {
  HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
  SOCKET input[2] = {INVALID_SOCKET, INVALID_SOCKET};   // [0] the session reads, [1] the thread sends
  SOCKET output[2] = {INVALID_SOCKET, INVALID_SOCKET};  // [0] the session sends, [1] the thread reads
  std::thread reader, writer;

  // All of `data` out on a socket of the pair, waiting for room.
  static bool SendAll(SOCKET s, const char* data, int size) {
    while (size > 0) {
      int n = send(s, data, size, 0);
      if (n == SOCKET_ERROR) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        select(0, nullptr, &set, nullptr, nullptr);
        continue;
      }
      data += n;
      size -= n;
    }
    return true;
  }

  // The end of the input (or its failure) is the caller gone, as the end of
  // a terminal's or pipe's input is on Linux: the session's socket is reset.
  void Read() {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(in, buffer, sizeof buffer, &n, nullptr) && n > 0) {
      if (!SendAll(input[1], buffer, int(n))) return;
    }
    linger reset{1, 0};
    setsockopt(input[1], SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
    closesocket(input[1]);
    input[1] = INVALID_SOCKET;
  }

  // Until the session's end closes its socket; an output that takes no
  // more resets it, for the session's next send to fail.
  void Write() {
    char buffer[16384];
    for (;;) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(output[1], &set);
      select(0, &set, nullptr, nullptr, nullptr);
      int n = recv(output[1], buffer, sizeof buffer, 0);
      if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
      if (n <= 0) break;
      DWORD written = 0;
      for (int at = 0; at < n; at += int(written)) {
        if (!WriteFile(out, buffer + at, DWORD(n - at), &written, nullptr) || written == 0) {
          linger reset{1, 0};
          setsockopt(output[1], SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
          closesocket(output[1]);
          output[1] = INVALID_SOCKET;
          return;
        }
      }
    }
  }
};

void RestoreLine() {
  if (!g_consoleChanged.exchange(false)) return;
  if (g_saved.haveOut) SetConsoleMode(g_saved.out, g_saved.outMode);
  if (g_saved.haveIn) SetConsoleMode(g_saved.in, g_saved.inMode);
  if (g_saved.outCodePage != 0) SetConsoleOutputCP(g_saved.outCodePage);
  if (g_saved.inCodePage != 0) SetConsoleCP(g_saved.inCodePage);
}

// A console on standard input gives keys one at a time, unechoed, as the
// terminal's sequences (Ctrl-C a byte, the break, not an event); one on
// standard output takes escape sequences, and CR LF as the door sends it.
void Line::TakeOver(bool rawMode) {
  g_saved = SavedConsole{};
  g_saved.in = bridge_->in;
  g_saved.out = bridge_->out;
  DWORD mode = 0;
  if (rawMode && GetConsoleMode(g_saved.in, &mode)) {
    g_saved.inMode = mode;
    g_saved.haveIn = true;
  }
  if (GetConsoleMode(g_saved.out, &mode)) {
    g_saved.outMode = mode;
    g_saved.haveOut = true;
  }
  g_consoleChanged = true;
  if (g_saved.haveIn) {
    DWORD raw = (g_saved.inMode & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                         ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT)) |
                ENABLE_VIRTUAL_TERMINAL_INPUT;
    SetConsoleMode(g_saved.in, raw);
  }
  if (g_saved.haveOut &&
      !SetConsoleMode(g_saved.out, g_saved.outMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                       DISABLE_NEWLINE_AUTO_RETURN)) {
    RestoreLine();
    throw LineError("the console takes no escape sequences (its VT mode cannot be set): the door needs one that does");
  }
}

void Line::SetCharset(bool utf8) {
  if (!bridge_ || !g_consoleChanged) return;
  const UINT page = utf8 ? CP_UTF8 : 437;
  if (g_saved.haveIn) {
    if (g_saved.inCodePage == 0) g_saved.inCodePage = GetConsoleCP();
    SetConsoleCP(page);
  }
  if (g_saved.haveOut) {
    if (g_saved.outCodePage == 0) g_saved.outCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(page);
  }
}

std::unique_ptr<Line> Line::FromHandle(int fd, bool socketRequired) {
  StartWinsock();
  SOCKET s = SOCKET(uintptr_t(unsigned(fd)));
  DWORD flags = 0;
  if (fd < 0 || !GetHandleInformation(reinterpret_cast<HANDLE>(s), &flags)) {
    throw LineError("the caller's handle " + std::to_string(fd) + " is not open: " + Error(int(GetLastError())));
  }
  if (!IsSocket(s)) {
    throw LineError("the caller's handle " + std::to_string(fd) +
                    (socketRequired ? " is not a socket" : " is not a socket (a serial line is not taken on Windows)"));
  }
  return std::unique_ptr<Line>(new Line(fd, fd, true));
}

std::unique_ptr<Line> Line::FromStdio(bool callersOnly) {
  StartWinsock();
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE || out == nullptr || out == INVALID_HANDLE_VALUE) {
    throw LineError("standard input and output must be open for the caller");
  }
  SOCKET inSocket = SOCKET(reinterpret_cast<uintptr_t>(in)), outSocket = SOCKET(reinterpret_cast<uintptr_t>(out));
  if (IsSocket(inSocket) && IsSocket(outSocket)) {
    return std::unique_ptr<Line>(new Line(int(inSocket), int(outSocket), true));
  }
  DWORD mode = 0;
  auto callers = [&](HANDLE h, SOCKET s) { return IsSocket(s) || GetConsoleMode(h, &mode); };
  if (callersOnly && !(callers(in, inSocket) && callers(out, outSocket))) {
    throw LineError("the caller's handle -1 is standard input and output, and they are not the caller's "
                    "(neither a console nor a socket)");
  }
  auto bridge = std::make_unique<Bridge>();
  bridge->in = in;
  bridge->out = out;
  try {
    SocketPair(bridge->input);
    SocketPair(bridge->output);
  } catch (const std::runtime_error& e) {
    for (SOCKET s : {bridge->input[0], bridge->input[1], bridge->output[0], bridge->output[1]}) {
      if (s != INVALID_SOCKET) closesocket(s);
    }
    throw LineError(e.what());
  }
  auto line = std::unique_ptr<Line>(new Line(int(bridge->input[0]), int(bridge->output[0]), false));
  line->bridge_ = bridge.release();
  line->TakeOver(true);
  Bridge* b = line->bridge_;
  b->reader = std::thread([b] { b->Read(); });
  b->writer = std::thread([b] { b->Write(); });
  return line;
}

// What the session sent goes out whole before the console is given back;
// the input's thread may be blocked in a read that nothing ends, and is
// left to the process's end.
Line::~Line() {
  if (!bridge_) return;
  shutdown(bridge_->output[0], SD_SEND);
  if (bridge_->writer.joinable()) bridge_->writer.join();
  closesocket(bridge_->output[0]);
  if (bridge_->output[1] != INVALID_SOCKET) closesocket(bridge_->output[1]);
  if (bridge_->reader.joinable()) bridge_->reader.detach();
  RestoreLine();
}

long Line::Read(uint8_t* buffer, size_t size) {
  SOCKET s = SOCKET(uintptr_t(unsigned(readFd_)));
  if (!Ready(s, false)) return 0;
  int n = recv(s, reinterpret_cast<char*>(buffer), int(size), 0);
  if (n > 0) return n;
  if (n == 0) return bridge_ ? -1 : kInputEnded;
  int error = WSAGetLastError();
  if (error == WSAEWOULDBLOCK || error == WSAEINTR) return 0;
  return -1;
}

long Line::Write(const char* data, size_t size) {
  SOCKET s = SOCKET(uintptr_t(unsigned(writeFd_)));
  if (!Ready(s, true)) return 0;
  int n = Send(s, data, int(size < size_t(kSendChunk) ? size : size_t(kSendChunk)));
  if (n >= 0) return n;
  int error = WSAGetLastError();
  if (error == WSAEWOULDBLOCK || error == WSAEINTR) return 0;
  return -1;
}

size_t Line::Unsent() const { return 0; }

void MakeWakePair(int fds[2]) {
  SOCKET pair[2];
  SocketPair(pair);
  fds[0] = int(pair[0]);
  fds[1] = int(pair[1]);
}

void WakeUp(int writeFd) {
  char b = 1;
  send(SOCKET(uintptr_t(unsigned(writeFd))), &b, 1, 0);
}

void DrainWake(int readFd) {
  char drain[64];
  while (recv(SOCKET(uintptr_t(unsigned(readFd))), drain, sizeof drain, 0) > 0) {
  }
}

void CloseWakePair(int fds[2]) {
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) closesocket(SOCKET(uintptr_t(unsigned(fds[i]))));
    fds[i] = -1;
  }
}

}  // namespace yex::door
