// Whether the display the environment names has a server that answers,
// found out before SDL is asked: its video drivers say only that they are
// "not available", and Wayland's library prints complaints of its own.
#ifndef YEX_FRONT_WINDOW_DETAIL_DISPLAY_H
#define YEX_FRONT_WINDOW_DETAIL_DISPLAY_H

#include <optional>
#include <string>

namespace yex::sdl {

// Where an X display name ([protocol/][host]:number[.screen]) says its
// server listens, as Xlib finds it.
struct XAddress {
  enum class Kind {
    Malformed,  // not a display name
    Local,      // a socket on this machine
    Remote,     // TCP to host:port
    Other,      // a form we leave to the library (a socket path, DECnet)
  };
  Kind kind = Kind::Malformed;
  std::string socketPath;  // Local: /tmp/.X11-unix/X<number>
  bool tcpToo = false;     // Local without protocol: port on this host after the socket
  std::string host;        // Remote
  int port = 0;            // 6000 + number
};
XAddress ParseXDisplay(const std::string& name);

// Why no X server answers at `name`, or nothing when one does (or when it
// cannot be told).
std::optional<std::string> XDisplayUnreachable(const std::string& name);

// Why no Wayland compositor answers at `name` (WAYLAND_DISPLAY: a socket in
// `runtimeDir`, XDG_RUNTIME_DIR, or the socket's path), or nothing when one
// does.
std::optional<std::string> WaylandDisplayUnreachable(const std::string& name, const char* runtimeDir);

}  // namespace yex::sdl

#endif
