#include "front/window/renderer.h"

#include <optional>

#include "front/window/detail/display.h"

namespace yex::sdl {

namespace {

#if !defined(__APPLE__) && !defined(_WIN32)
// A variable of the environment, or nullptr when it is not set or empty;
// only X and Wayland are chosen by them.
const char* Env(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}
#endif

// The display SDL is to open.
struct NamedDisplay {
  enum class Kind { X11, Wayland, Other } kind = Kind::Other;
  std::string name;
  bool driverAsked = false;  // SDL_VIDEODRIVER names the driver

  std::string Label() const {
    switch (kind) {
      case Kind::X11: return "the X display '" + name + "'";
      case Kind::Wayland: return "the Wayland display '" + name + "'";
      case Kind::Other: break;
    }
    return "the display";
  }

  std::optional<std::string> Unreachable() const {
#if !defined(__APPLE__) && !defined(_WIN32)
    if (kind == Kind::X11) return XDisplayUnreachable(name);
    if (kind == Kind::Wayland && Env("WAYLAND_SOCKET") == nullptr) {
      return WaylandDisplayUnreachable(name, Env("XDG_RUNTIME_DIR"));
    }
#endif
    return std::nullopt;
  }
};

// The one the environment names: what SDL_VIDEODRIVER asks for, else X
// where DISPLAY is set, else Wayland.
NamedDisplay ChooseDisplay() {
  NamedDisplay d;
#if !defined(__APPLE__) && !defined(_WIN32)
  const char* asked = Env("SDL_VIDEODRIVER");
  const char* x11 = Env("DISPLAY");
  const char* wayland = Env("WAYLAND_DISPLAY");
  d.driverAsked = asked != nullptr;
  if (asked != nullptr ? SDL_strcmp(asked, "x11") == 0 : x11 != nullptr) {
    d.kind = NamedDisplay::Kind::X11;
    d.name = x11 != nullptr ? x11 : "";
  } else if (asked != nullptr ? SDL_strcmp(asked, "wayland") == 0 : wayland != nullptr) {
    d.kind = NamedDisplay::Kind::Wayland;
    d.name = wayland != nullptr ? wayland : "wayland-0";
  }
#endif
  return d;
}

// SDL's video, or why not.
std::optional<std::string> StartVideo() {
  // Ctrl+C, SIGTERM and SIGHUP are ours to handle, not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Sharp on high-density screens: the window is sized in points, drawn in
  // pixels.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  NamedDisplay display = ChooseDisplay();
  // Only the display that is named: probing the other kind prints its own
  // complaints when it is not there.
  if (!display.driverAsked && display.kind != NamedDisplay::Kind::Other) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, display.kind == NamedDisplay::Kind::X11 ? "x11" : "wayland");
  }
  // SDL is asked only once a server answers there: it would not say why
  // none does.
  if (std::optional<std::string> reason = display.Unreachable()) {
    return "cannot open " + display.Label() + " (" + *reason + ")";
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return "cannot open " + display.Label() + " (SDL: " + SDL_GetError() + ")";
  // SDL falls back to drawing off screen when it reaches no display; that
  // is no window for anyone to see, unless asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  bool offscreen = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  if (offscreen && !display.driverAsked) {
    SDL_Quit();
    return "cannot open " + display.Label() + " (SDL found only its off-screen driver)";
  }
  return std::nullopt;
}

}  // namespace

bool InitVideo(std::string* why) {
  static const std::optional<std::string> failure = StartVideo();
  if (failure && why != nullptr) *why = *failure;
  return !failure;
}

SDL_Renderer* CreatePresenter(SDL_Window* window, std::string* why) {
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (r == nullptr) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (r == nullptr) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (r == nullptr && why != nullptr) *why = std::string("cannot draw in a window (") + SDL_GetError() + ")";
  return r;
}

SDL_Texture* CreateStreamingTexture(SDL_Renderer* renderer, int w, int h, std::string* why) {
  SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (t == nullptr) {
    if (why != nullptr) *why = std::string("cannot draw in a window (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
  return t;
}

}  // namespace yex::sdl
