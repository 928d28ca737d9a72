/*
 * Refuses each request for a window, giving the reason through `why`, which must not be null, and
 * leaves the options untouched.
 */
#include "host/window_host.h"

namespace yex {

void AddWindowOptions(CLI::App& app, WindowOptions& options) {
  (void)app;
  (void)options;
}

bool DisplayAvailable(std::string* why) {
  *why = "no window host is built in";
  return false;
}

std::optional<int> RunWindow(const IntroOptions&, const WindowOptions&, std::string* why) {
  *why = "no window host is built in";
  return std::nullopt;
}

}  // namespace yex
