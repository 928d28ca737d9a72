/*
 * Finds out whether a display server answers by connecting to its socket and closing the
 * connection at once, with nothing sent. An X display name is first parsed into a local socket
 * path, a TCP host and port, or a form left to the library, and the matching connection is tried.
 * A Wayland name becomes a single socket path and is tried the same way. An empty optional means
 * that something answered or that the form cannot be judged; otherwise the string holds the
 * reason.
 */
#include "front/window/detail/display.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>

namespace yex::sdl {

namespace {

// The display number of "number[.screen]", or -1.
long DisplayNumber(const std::string& s) {
  const char* end = s.data() + s.size();
  long number = -1, screen = 0;
  auto [p, error] = std::from_chars(s.data(), end, number);
  // An empty string fails here too, so "host:" has no display number.
  if (error != std::errc() || number < 0) return -1;
  if (p == end) return number;
  if (*p != '.' || p + 1 == end) return -1;
  auto [q, screenError] = std::from_chars(p + 1, end, screen);
  // The screen is checked but dropped: "0.1" gives 0, while "0." and "0.1x" give -1.
  return screenError == std::errc() && q == end && screen >= 0 ? number : -1;
}

// 0 when something listens on the Unix socket at `path` (in the abstract
// namespace when `abstract`), else the errno.
int ConnectUnix(const std::string& path, bool abstract) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  size_t offset = abstract ? 1 : 0;
  // A file path needs room for its closing NUL, an abstract name for its leading one.
  if (path.size() + offset >= sizeof addr.sun_path) return ENAMETOOLONG;
  std::memcpy(addr.sun_path + offset, path.data(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  // The length of an abstract name is exact, as a trailing zero would become part of the name. For
  // "/tmp/.X11-unix/X0" (17 characters) both forms come to 18 bytes after the offset.
  socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  int result = connect(fd, reinterpret_cast<sockaddr*>(&addr), size) == 0 ? 0 : errno;
  close(fd);
  return result;
}

// Nothing when something listens at host:port, else why not.
std::optional<std::string> ConnectTcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  int gai = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (gai != 0) return "cannot find the host '" + host + "': " + gai_strerror(gai);
  // Stands if no socket can be made for any address; otherwise the last failed connect decides the
  // reason.
  int error = ECONNREFUSED;
  for (addrinfo* a = found; a != nullptr && error != 0; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    error = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    close(fd);
  }
  freeaddrinfo(found);
  if (error == 0) return std::nullopt;
  if (error == ECONNREFUSED) return "no X server at " + host + " port " + service;
  return host + " port " + service + ": " + std::strerror(error);
}

// Why nothing answers at a Unix socket path, for a server of `what`.
std::string SocketReason(const std::string& what, const std::string& path, int error) {
  // Either no socket file exists, or one was left behind with nobody listening; other errors, such
  // as a denied permission, keep their own text.
  if (error == ENOENT || error == ECONNREFUSED) return "no " + what + " at " + path;
  return path + ": " + std::strerror(error);
}

}  // namespace

XAddress ParseXDisplay(const std::string& name) {
  XAddress a;
  XAddress other;
  other.kind = XAddress::Kind::Other;
  if (!name.empty() && name[0] == '/') return other;  // a socket's path (XQuartz)
  // The last colon counts, so "host::0" leaves "host:", which the DECnet test below recognises.
  size_t colon = name.rfind(':');
  if (colon == std::string::npos) return a;
  long number = DisplayNumber(name.substr(colon + 1));
  if (number < 0) return a;
  std::string host = name.substr(0, colon), protocol;
  if (!host.empty() && host.back() == ':') return other;  // DECnet
  if (size_t slash = host.find('/'); slash != std::string::npos) {
    protocol = host.substr(0, slash);
    host = host.substr(slash + 1);
  }
  if (protocol == "unix" || host.empty() || host == "unix") {
    a.kind = XAddress::Kind::Local;
    a.socketPath = "/tmp/.X11-unix/X" + std::to_string(number);
    a.port = int(6000 + number);
    // Xlib tries TCP on this machine after the socket when nothing asked for either.
    a.tcpToo = protocol.empty() && host.empty();
    return a;
  }
  if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6") return other;
  // Display 59535 is the last with a valid TCP port; a higher number leaves the kind Malformed.
  if (6000 + number >= 65536) return a;
  a.kind = XAddress::Kind::Remote;
  a.host = host;
  a.port = int(6000 + number);
  return a;
}

std::optional<std::string> XDisplayUnreachable(const std::string& name) {
  XAddress a = ParseXDisplay(name);
  switch (a.kind) {
    case XAddress::Kind::Malformed: return std::string("not a display name of the form [host]:number[.screen]");
    case XAddress::Kind::Remote: return ConnectTcp(a.host, a.port);
    case XAddress::Kind::Other: return std::nullopt;
    case XAddress::Kind::Local: break;
  }
#if defined(__linux__)
  // A failure here is not reported, since the socket file is tried next and its error gives the
  // reason.
  if (ConnectUnix(a.socketPath, true) == 0) return std::nullopt;
#endif
  int error = ConnectUnix(a.socketPath, false);
  if (error == 0) return std::nullopt;
  // ConnectTcp returns nothing on success, hence the negation. Local names are parsed without a
  // port limit, so it is checked here.
  if (a.tcpToo && a.port < 65536 && !ConnectTcp("localhost", a.port)) return std::nullopt;
  return SocketReason("X server", a.socketPath, error);
}

std::optional<std::string> WaylandDisplayUnreachable(const std::string& name, const char* runtimeDir) {
  std::string path = name;
  // "wayland-0" in /run/user/1000 becomes /run/user/1000/wayland-0; an absolute name needs no
  // folder.
  if (name.empty() || name[0] != '/') {
    if (runtimeDir == nullptr || runtimeDir[0] != '/') {
      return std::string("XDG_RUNTIME_DIR, the folder its socket is in, is not set");
    }
    path = std::string(runtimeDir) + "/" + name;
  }
  int error = ConnectUnix(path, false);
  if (error == 0) return std::nullopt;
  return SocketReason("Wayland compositor", path, error);
}

}  // namespace yex::sdl
