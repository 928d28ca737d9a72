// The SDL window and renderer that the intro and the bare-loop benchmark
// share, so that what they cost can be compared.
#ifndef YEX_FRONT_WINDOW_RENDERER_H
#define YEX_FRONT_WINDOW_RENDERER_H

#include <string>

#include <SDL.h>

namespace yex::sdl {

// SDL's video, once per process; false with the reason when there is no
// display to open.
bool InitVideo(std::string* why);

// A renderer that waits for the vertical blank, accelerated where it can.
SDL_Renderer* CreatePresenter(SDL_Window* window, std::string* why);

// A streaming 0xAARRGGBB texture sampled nearest-neighbour.
SDL_Texture* CreateStreamingTexture(SDL_Renderer* renderer, int w, int h, std::string* why);

}  // namespace yex::sdl

#endif
