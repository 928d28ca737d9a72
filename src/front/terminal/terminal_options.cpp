// The terminal's options, on every system (where the terminal cannot show
// the intro, it says so when asked to).
#include "cli/values.h"
#include "front/terminal/terminal_host.h"

namespace yex {

void AddTerminalOptions(CLI::App& app, TerminalOptions& options) {
  app.add_flag("--terminal", options.force, "Show the intro in this terminal, even where a window could open");
  app.add_option("--terminal-fps", options.maxFps,
                 "At most this many frames a second in the terminal (default 35: every second retrace)")
      ->check(cli::Number(1, 1000, "frames a second"))
      ->option_text("N");
  app.add_option("--terminal-graphics", options.graphics,
                 "Draw the frames in the terminal with the kitty graphics protocol, sixel or half blocks; "
                 "auto (the default) asks the terminal")
      ->transform(cli::NameOf(term::kGraphicsModeNames))
      ->option_text("auto|kitty|sixel|blocks");
}

}  // namespace yex
