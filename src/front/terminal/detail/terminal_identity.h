// Which terminal this is, and what it draws right. Several answer the
// graphics questions as if they drew what they draw wrongly (mlterm and
// Konsole paint sixel's transparent pixels with the background; Konsole
// takes kitty images but not their edits in place), so the choice of form
// goes by what the terminal is: its XTVERSION answer, its secondary device
// attributes, and the variables it sets in the environment (which reach
// the program where it runs in the terminal itself, not over SSH).
#ifndef YEX_FRONT_TERMINAL_DETAIL_TERMINAL_IDENTITY_H
#define YEX_FRONT_TERMINAL_DETAIL_TERMINAL_IDENTITY_H

#include <map>
#include <string>
#include <vector>

#include "front/terminal/detail/graphics_query.h"

namespace yex::term {

using EnvironmentMap = std::map<std::string, std::string>;

// The variables a terminal (or tmux) sets, that the identity reads.
inline constexpr const char* kTerminalVariables[] = {"MLTERM",        "KONSOLE_VERSION",
                                                     "TERM_PROGRAM",  "TERM_PROGRAM_VERSION",
                                                     "VTE_VERSION",   "KITTY_WINDOW_ID",
                                                     "XTERM_VERSION", "TMUX",
                                                     "STY",           "TERM",
                                                     "WT_SESSION"};

// Those of kTerminalVariables this process has (unset ones left out).
EnvironmentMap TerminalEnvironment();

struct TerminalIdentity {
  std::string name;     // as shown: "xterm", "mlterm", "Konsole", "kitty", "VTE", "tmux"; empty: unknown
  std::string version;  // "379", "3.9.0", "22.12.3"; empty: not known
  std::string source;   // where it was found: "XTVERSION", "DA2 24;279;0", "MLTERM=3.9.0"
  bool known() const { return !name.empty(); }
  // "mlterm 3.9.0 (DA2 24;279;0, MLTERM=3.9.0)"
  std::string Describe() const;
};

// What the environment says the terminal is (tmux's own variables aside).
TerminalIdentity IdentityFromEnvironment(const EnvironmentMap& env);
// What the answers say: XTVERSION, else secondary device attributes that
// name one terminal.
TerminalIdentity IdentityFromAnswers(const TerminalReport& report);
// The answers first (the terminal's own, over SSH too), with the
// environment's version where it names the same terminal; the environment
// alone where the terminal did not say. Inside tmux, tmux answers for
// itself: the answers name tmux, and the terminal around it is the
// environment's.
TerminalIdentity IdentifyTerminal(const TerminalReport* report, const EnvironmentMap& env);

// A version's numbers: "22.12.3" -> {22, 12, 3}, "3.3a" -> {3, 3}.
std::vector<int> VersionNumbers(const std::string& version);

// Whether something the terminal draws is right there.
enum class Kept { Unknown, Yes, No };

// One row of what a terminal draws right, for versions in [from, before)
// ("" for no bound).
struct TerminalTraits {
  const char* name;  // as TerminalIdentity names it
  const char* from;
  const char* before;
  Kept sixelTransparency;   // pixels left out (P2=1) stay as they were
  Kept kittyEdits;          // kitty's in-place edits (a=f) are drawn
  Kept kittyDeletes;        // a kitty image deleted with its data (a=d,d=I) is gone: not placed again by its id
  int colourRegisters;      // where it does not answer XTSMGRAPHICS; 0: as it answers
  int maxWidth, maxHeight;  // the largest sixel image, where it does not say; 0: as it answers
  const char* sixelNote;    // what was seen of its sixel, for --verbose
  const char* kittyNote;    // and of its kitty graphics
};

// The table, one row per terminal and range of versions where it changed.
extern const TerminalTraits kTerminalTraits[];
extern const size_t kTerminalTraitsCount;

// The row for `identity`; null for a terminal not in the table (or a
// version outside every row of its name).
const TerminalTraits* TraitsFor(const TerminalIdentity& identity);

// tmux, around the program.
struct TmuxState {
  bool inside = false;
  std::string version;               // from XTVERSION or TERM_PROGRAM_VERSION; empty when not said
  Kept passthrough = Kept::Unknown;  // allow-passthrough, as tmux said it
  int paneTop = 0, paneLeft = 0;     // the pane's top-left cell in the terminal around tmux
};

// Inside tmux (TMUX, or a TERM of tmux*), and its version.
TmuxState TmuxFromEnvironment(const EnvironmentMap& env);

}  // namespace yex::term

#endif
