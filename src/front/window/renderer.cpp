#include "front/window/renderer.h"

namespace yex::sdl {

bool InitVideo(std::string* why) {
  static int state = 0;  // 0 not tried, 1 up, -1 failed
  static std::string failure;
  if (state == 0) {
    // Ctrl+C, SIGTERM and SIGHUP are ours to handle, not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Sharp on high-density screens: the window is sized in points, drawn in
    // pixels.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#if !defined(__APPLE__) && !defined(_WIN32)
    // Only the display that is named: probing the other kind prints its
    // own complaints when it is not there.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked == nullptr || *asked == '\0') {
      const char* x11 = SDL_getenv("DISPLAY");
      const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
      if (x11 != nullptr && *x11 != '\0') {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
      } else if (wayland != nullptr && *wayland != '\0') {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
      }
    }
#endif
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
      state = 1;
      // SDL falls back to drawing off screen when it reaches no display;
      // that is no window for anyone to see, unless asked for by name.
      const char* driver = SDL_GetCurrentVideoDriver();
      const char* asked = SDL_getenv("SDL_VIDEODRIVER");
      bool offscreen = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
      if (offscreen && (asked == nullptr || *asked == '\0')) {
        SDL_Quit();
        state = -1;
        const char* display = SDL_getenv("DISPLAY");
        failure = display != nullptr && *display != '\0' ? std::string("cannot open the display ") + display
                                                          : std::string("cannot open the display");
      }
    } else {
      state = -1;
      const char* x11 = SDL_getenv("DISPLAY");
      const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
      if (x11 != nullptr && *x11 != '\0') {
        failure = std::string("cannot open the X display ") + x11 + " (" + SDL_GetError() + ")";
      } else if (wayland != nullptr && *wayland != '\0') {
        failure = std::string("cannot open the Wayland display ") + wayland + " (" + SDL_GetError() + ")";
      } else {
        failure = std::string("cannot open the display (") + SDL_GetError() + ")";
      }
    }
  }
  if (state < 0 && why != nullptr) *why = failure;
  return state > 0;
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
