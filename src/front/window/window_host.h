// The intro in a window (SDL2), on the real clock.
#ifndef YEX_FRONT_WINDOW_WINDOW_HOST_H
#define YEX_FRONT_WINDOW_WINDOW_HOST_H

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "front/window/detail/frame_log.h"
#include "pc/options.h"

namespace yex {

struct WindowOptions {
  int scale = 4;
  bool integerScaling = false;
  bool fullscreen = false;
  std::string frameLog;  // --frame-log: every retrace the intro saw, with its time
};

void AddWindowOptions(CLI::App& app, WindowOptions& options);

// Whether a window could be opened at all (a display is there).
bool DisplayAvailable(std::string* why);

// Runs the intro in a window, every retrace into `log` when there is one
// (left for the caller to finish, unless a signal ends the run). Returns the
// exit code, or nothing when no window could be opened (with the reason in
// *why) before the intro began.
std::optional<int> RunWindow(const IntroOptions& intro, const WindowOptions& window, FrameLog* log, std::string* why);

}  // namespace yex

#endif
