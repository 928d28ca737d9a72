// What the terminal can take, from the environment it gives us: a terminal
// that cannot move its cursor or show colours cannot show the intro at
// all, and one without UTF-8 gets no block characters.
#ifndef YEX_FRONT_TERMINAL_DETAIL_CAPABILITIES_H
#define YEX_FRONT_TERMINAL_DETAIL_CAPABILITIES_H

#include <string>
#include <utility>

#include "front/terminal/detail/graphics_query.h"
#include "front/terminal/detail/terminal_identity.h"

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

// Why auto is not to ask for pixels here: inside screen, which passes no
// images through, or on the Linux console, which draws none and would show
// the kitty query as text; empty when it may ask (tmux is asked, and says
// what it passes through).
std::string NoPixelsIn(const EnvironmentMap& env);
std::string NoPixelsHere();

// Sixel is for terminals with at least this many colour registers.
inline constexpr int kSixelRegisters = 256;

// How sixel frames are sent: only the changed pixels of each band, the
// rest left transparent (for a terminal that keeps transparency), or each
// changed band whole, every pixel drawn, which every terminal draws right.
enum class SixelForm { Transparent, Opaque };
// How kitty frames are sent: edits in place of the changed tiles, or the
// image replaced whole (the old one deleted with its data), which every
// terminal that takes the protocol draws right.
enum class KittyForm { Edits, Whole };

struct GraphicsChoice {
  GraphicsMode mode = GraphicsMode::Blocks;  // never Auto
  SixelForm sixel = SixelForm::Opaque;
  KittyForm kitty = KittyForm::Whole;
  bool tmuxPassthrough = false;  // the kitty commands wrapped for tmux to pass on
  // The kitty image overwritten with one transparent pixel before it is
  // deleted at the end, where the terminal may keep a deleted image's data:
  // nothing of the intro's can then be placed again by its id.
  bool kittyBlankFirst = true;
  int maxWidth = 0, maxHeight = 0;  // the largest sixel image: as answered, else the table's; 0: any
  std::string why;                  // what --verbose says: a line, or two
};

// What the choice is made from.
struct GraphicsContext {
  std::string noPixels;                    // NoPixelsIn's reason; empty when the terminal may be asked
  const TerminalReport* report = nullptr;  // the answers; null when not asked
  bool pixelsKnown = false;                // TIOCGWINSZ or the answers give the size in pixels
  TerminalIdentity identity;               // IdentifyTerminal
  TmuxState tmux;                          // tmux around the program, and what it passes through
};

// Auto: kitty where the kitty query was answered, else sixel where the
// device attributes say so and the colour registers (if said) are enough,
// else half blocks; pixels only where the terminal gives its size in
// pixels. The form is the one the terminal's row of kTerminalTraits says
// it draws right, the safest (opaque bands, whole images) for a terminal
// not in the table. Inside tmux the answers are tmux's: sixel where its
// device attributes say it passes sixel on, kitty where allow-passthrough
// is on and the kitty query came through (or the terminal around tmux is
// one that takes it), else half blocks. Nothing is asked where noPixels
// says why, nor for Blocks.
GraphicsChoice ChooseGraphics(GraphicsMode asked, const GraphicsContext& context);
// The same for a terminal known by its answers only.
GraphicsChoice ChooseGraphics(GraphicsMode asked, const std::string& noPixels, const TerminalReport* report,
                              bool pixelsKnown);

// The choice's reasons on standard error, a "yexintro: " line each, as
// --verbose gives them.
void WriteReasons(const GraphicsChoice& choice);

}  // namespace yex::term

#endif
