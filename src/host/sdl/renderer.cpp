/*
 * Brings SDL video up once per process and creates the renderer and texture through which a window
 * is drawn. The calls build on each other: video first, then a renderer for a window, then a
 * texture made for that renderer. Each shows failure in its return value and fills `why` only when
 * given one.
 */
#include "host/sdl/renderer.h"

namespace yex::sdl {

bool InitVideo(std::string* why) {
  static int state = 0;  // 0 not tried, 1 up, -1 failed
  static std::string failure;
  // The outcome is kept, so a failed start is not tried again and later calls report the same
  // message.
  if (state == 0) {
    // Ctrl+C, SIGTERM and SIGHUP are ours to handle, not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
      state = 1;
    } else {
      state = -1;
      failure = std::string("cannot open the display (") + SDL_GetError() + ")";
    }
  }
  if (state < 0 && why != nullptr) *why = failure;
  return state > 0;
}

SDL_Renderer* CreatePresenter(SDL_Window* window, std::string* why) {
  // Falls back from accelerated with vsync to any driver with vsync, then to software without it,
  // so presenting may not pace the caller.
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
