// yex-bare-window: the least a window can do to show the intro, for
// comparison. Streams a changing 320x200 texture to a window of the intro's
// size at the retrace rate (70.086 Hz) through the same renderer, for a
// number of seconds, and reports the CPU seconds it took per wall second.
//
//   yex-bare-window [--seconds S] [--scale N]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "pc/machine.h"
#include "front/window/geometry.h"
#include "front/window/renderer.h"

namespace {

// Measures what showing a picture costs by drawing a new one for each retrace and comparing the
// process's CPU time with the wall time. main opens the window, renderer and texture in that
// order, then paces its loop by a steady clock until the time is up. This helper adds user and
// system time over all the process's threads, so two readings are subtracted to get the cost of
// the stretch between them.
double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  int scale = 4;
  // Options are read in pairs: an unknown one is skipped with its value, and a last one without a
  // value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--scale") == 0) scale = std::atoi(argv[i + 1]);
  }
  std::string why;
  if (!yex::sdl::InitVideo(&why)) {
    std::fprintf(stderr, "yex-bare-window: %s\n", why.c_str());
    return 1;
  }
  yex::sdl::Rect size = yex::sdl::WindowSizeFor(scale, false);
  SDL_Window* window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  // Each step runs only if the one before gave a handle, so the single check on texture covers all
  // three.
  SDL_Renderer* renderer = window ? yex::sdl::CreatePresenter(window, &why) : nullptr;
  SDL_Texture* texture = renderer ? yex::sdl::CreateStreamingTexture(renderer, 320, 200, &why) : nullptr;
  if (texture == nullptr) {
    std::fprintf(stderr, "yex-bare-window: %s %s\n", why.c_str(), SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);

  std::vector<uint32_t> pixels(320 * 200);
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto period = std::chrono::duration<double>(1.0 / yex::kRetraceHz);
  // Read after setup, so that start-up is not counted.
  double cpu0 = CpuSeconds();
  long frames = 0;
  for (;; ++frames) {
    // Counted from the start and not from the last frame, so lateness never adds up. For 10
    // seconds, frame 700 is due at 9.988 s and frame 701 at 10.002 s, which ends the loop after
    // 701 frames.
    auto deadline = start + std::chrono::duration_cast<Clock::duration>(period * double(frames));
    if (deadline - start > std::chrono::duration<double>(seconds)) break;
    std::this_thread::sleep_until(deadline);
    SDL_Event ev;
    // Events are drained but ignored, even a request to close.
    while (SDL_PollEvent(&ev)) {
    }
    // Adding 97 per frame changes every pixel, so no two successive frames are alike.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u + frames * 97u);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), 320 * 4);
    int w = 0, h = 0;
    // Asked anew for each frame, because the window can be resized and its output can have more
    // pixels than its nominal size.
    SDL_GetRendererOutputSize(renderer, &w, &h);
    yex::sdl::Rect r = yex::sdl::FitPicture(w, h, false);
    SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
  }
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = CpuSeconds() - cpu0;
  std::printf("renderer %s, %dx%d, %ld frames in %.2f s, %.3f CPU s per s\n", info.name, size.w, size.h, frames, wall,
              cpu / wall);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
