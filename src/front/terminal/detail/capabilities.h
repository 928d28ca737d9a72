// What the terminal can take, from the environment it gives us: a terminal
// that cannot move its cursor or show colours cannot show the intro at
// all, and one without UTF-8 gets no block characters.
#ifndef YEX_FRONT_TERMINAL_DETAIL_CAPABILITIES_H
#define YEX_FRONT_TERMINAL_DETAIL_CAPABILITIES_H

#include <string>
#include <utility>

#include "front/terminal/detail/graphics_query.h"

namespace yex::term {

// Why the terminal TERM names cannot show the intro (no TERM, or "dumb");
// empty when it can.
std::string TerminalUnfit();

// The locale's characters are UTF-8 (TextCharsFromLocale: LC_ALL, else
// LC_CTYPE, else LANG, as the C library takes them; none set is the C
// locale).
bool Utf8Locale();

// What the frames are drawn with; Auto asks the terminal.
enum class GraphicsMode { Auto, Kitty, Sixel, Blocks };
inline constexpr std::pair<const char*, GraphicsMode> kGraphicsModeNames[] = {{"auto", GraphicsMode::Auto},
                                                                              {"kitty", GraphicsMode::Kitty},
                                                                              {"sixel", GraphicsMode::Sixel},
                                                                              {"blocks", GraphicsMode::Blocks}};
const char* GraphicsModeName(GraphicsMode mode);

// Why auto is not to ask for pixels here: inside a terminal multiplexer
// (tmux, screen), which passes no images through by default, or on the
// Linux console, which draws none and would show the kitty query as text;
// empty when it may ask.
std::string NoPixelsHere();

// Sixel is for terminals with at least this many colour registers.
inline constexpr int kSixelRegisters = 256;

struct GraphicsChoice {
  GraphicsMode mode = GraphicsMode::Blocks;  // never Auto
  std::string why;                           // what --verbose says
};

// Auto: kitty where the kitty query was answered, else sixel where the
// device attributes say so and the colour registers (if said) are enough,
// else half blocks; pixels only where the terminal gives its size in
// pixels (`pixelsKnown`: TIOCGWINSZ or the answers). Nothing is asked
// where NoPixelsHere says why (`noPixels`), nor for Blocks.
GraphicsChoice ChooseGraphics(GraphicsMode asked, const std::string& noPixels, const TerminalReport* report,
                              bool pixelsKnown);

}  // namespace yex::term

#endif
