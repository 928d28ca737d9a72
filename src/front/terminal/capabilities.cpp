/*
 * Decides how frames are drawn on this terminal and puts the reasons into words. The environment
 * can rule pixels out before anything is asked; otherwise the terminal's answers, its row in the
 * traits table and the state of tmux settle the mode. Once a pixel mode is picked, a second step
 * picks the form it is sent in, so the mode and the passthrough flag have to be set before that
 * step runs. Whatever is missing or not known falls back to half blocks, or to the form that every
 * terminal draws right.
 */
#include "front/terminal/detail/capabilities.h"

#include <cstdio>
#include <cstdlib>

#include "render/ansi_text.h"

namespace yex::term {

#ifndef _WIN32
// (A Windows console has no TERM: its VT mode is asked for when the run
// starts, terminal_windows.cpp.)
namespace {

// A variable not set reads as empty, so callers treat the two alike and never build a string from
// null.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::string TerminalUnfit() {
  std::string term = Environment("TERM");
  if (term.empty()) return "this terminal (no TERM) cannot show the intro";
  if (term == "dumb") return "this terminal (TERM=dumb) cannot show the intro";
  return "";
}
#endif

bool Utf8Locale() { return TextCharsFromLocale() == TextChars::Utf8; }

const char* GraphicsModeName(GraphicsMode mode) {
  for (const auto& [name, value] : kGraphicsModeNames) {
    if (value == mode) return name;
  }
  return "?";
}

// The order matters: tmux often sets TERM to a name that begins with screen, so it has to be
// recognised before the test for screen, or it would be refused without being asked.
std::string NoPixelsIn(const EnvironmentMap& env) {
  auto get = [&](const char* name) {
    auto it = env.find(name);
    return it != env.end() ? it->second : std::string();
  };
  const std::string term = get("TERM");
  // tmux is asked: it says what it passes through.
  if (!get("TMUX").empty() || term.rfind("tmux", 0) == 0) return "";
  if (!get("STY").empty() || term.rfind("screen", 0) == 0) {
    return "inside screen, which passes no images through";
  }
  if (term.rfind("linux", 0) == 0) return "on the Linux console, which draws no pixels";
  return "";
}

std::string NoPixelsHere() { return NoPixelsIn(TerminalEnvironment()); }

namespace {

// A number left at 0 was not said, and its part is left out rather than shown as zero. Only the
// width is tested for each pair.
std::string Answers(const TerminalReport& r) {
  std::string s = "the terminal answered in " + std::to_string(r.milliseconds) + " ms: kitty graphics ";
  s += r.kitty ? "yes" : "no";
  s += ", sixel ";
  s += r.sixel ? "yes" : "no";
  if (r.colourRegisters > 0) s += ", " + std::to_string(r.colourRegisters) + " colour registers";
  if (r.sixelWidth > 0)
    s += ", sixel images up to " + std::to_string(r.sixelWidth) + "x" + std::to_string(r.sixelHeight);
  if (r.windowWidth > 0) {
    s += ", text area " + std::to_string(r.windowWidth) + "x" + std::to_string(r.windowHeight) + " pixels";
  }
  return s;
}

std::string TmuxName(const TmuxState& tmux) { return tmux.version.empty() ? "tmux" : "tmux " + tmux.version; }

// The forms the terminal draws right, and why, into `choice`; what
// --verbose says of them.
std::string Forms(GraphicsChoice& choice, const GraphicsContext& c) {
  // Reads choice.mode and choice.tmuxPassthrough, so both must be set by now. The row is null for
  // a terminal not in the table, which takes the careful branches below.
  const TerminalTraits* traits = TraitsFor(c.identity);
  std::string who = c.identity.known() ? c.identity.name : "";
  // A row chosen for a version not said is the oldest's.
  if (traits != nullptr && c.identity.version.empty() && *traits->before != '\0') {
    who += " (its version not said, taken for the oldest)";
  }
  if (choice.mode == GraphicsMode::Sixel) {
    // Tested before the table, since inside tmux it is tmux that draws the images, and what the
    // terminal around it keeps does not count.
    if (c.tmux.inside) {
      choice.sixel = SixelForm::Opaque;
      return "in opaque bands, as " + TmuxName(c.tmux) + " draws the images again itself";
    }
    if (traits != nullptr && traits->sixelTransparency == Kept::Yes) {
      choice.sixel = SixelForm::Transparent;
      return "in transparent bands, as " + who + " " + traits->sixelNote;
    }
    choice.sixel = SixelForm::Opaque;
    // Kept has a third value, Unknown, which gets the same opaque form as No but falls through to
    // the wording that says so.
    if (traits != nullptr && traits->sixelTransparency == Kept::No)
      return "in opaque bands, as " + who + " " + traits->sixelNote;
    return "in opaque bands, which every terminal draws right (" +
           (who.empty() ? std::string("a terminal not known") : who + ", not known") + " to keep transparency)";
  }
  if (choice.mode == GraphicsMode::Kitty) {
    // Blanked before it is deleted, but where the terminal is known to let
    // go of a deleted image.
    choice.kittyBlankFirst = traits == nullptr || traits->kittyDeletes != Kept::Yes;
    std::string through = choice.tmuxPassthrough ? ", through tmux's passthrough" : "";
    if (traits != nullptr && traits->kittyEdits == Kept::Yes) {
      choice.kitty = KittyForm::Edits;
      return "edited in place, as " + who + " " + traits->kittyNote + through;
    }
    choice.kitty = KittyForm::Whole;
    if (traits != nullptr && traits->kittyEdits == Kept::No) {
      return "images replaced whole, as " + who + " " + traits->kittyNote + through;
    }
    return "images replaced whole, which every terminal draws right (" +
           (who.empty() ? std::string("a terminal not known") : who + ", not known") + " to draw edits in place)" +
           through;
  }
  return "";
}

// The largest sixel image: as answered, else as the table says.
void Limits(GraphicsChoice& choice, const GraphicsContext& c) {
  // Both sides must be answered: a width without a height is passed over for the table's pair, so
  // the two never come from different sources. With neither source they stay 0, which means any
  // size.
  if (c.report != nullptr && c.report->sixelWidth > 0 && c.report->sixelHeight > 0) {
    choice.maxWidth = c.report->sixelWidth;
    choice.maxHeight = c.report->sixelHeight;
  } else if (const TerminalTraits* t = TraitsFor(c.identity)) {
    choice.maxWidth = t->maxWidth;
    choice.maxHeight = t->maxHeight;
  }
}

const char* ModeWords(GraphicsMode mode) {
  switch (mode) {
    case GraphicsMode::Kitty: return "kitty graphics";
    case GraphicsMode::Sixel: return "sixel";
    default: return "half blocks";
  }
}

}  // namespace

GraphicsChoice ChooseGraphics(GraphicsMode asked, const GraphicsContext& c) {
  GraphicsChoice choice;
  if (asked == GraphicsMode::Blocks) {
    choice.why = "--terminal-graphics blocks: half blocks";
    return choice;
  }
  Limits(choice, c);
  // A mode asked for by name is kept whatever noPixels or the answers say; they can only change
  // its form, its limits and the reasons given. The report may be null on this path.
  if (asked != GraphicsMode::Auto) {
    choice.mode = asked;
    choice.tmuxPassthrough = asked == GraphicsMode::Kitty && c.tmux.inside && c.tmux.passthrough == Kept::Yes;
    choice.why = std::string("--terminal-graphics ") + GraphicsModeName(asked) + ": " + GraphicsModeName(asked);
    if (!c.pixelsKnown) choice.why += ", in cells of 8x16 pixels, as the terminal gives no size in pixels";
    choice.why += ", " + Forms(choice, c);
    return choice;
  }
  if (!c.noPixels.empty()) {
    choice.why = c.noPixels + ": half blocks (--terminal-graphics sixel or kitty to try them)";
    return choice;
  }
  // Answers cut off by the time limit are not used even in part: a report with kitty set but
  // answered false still gives half blocks.
  if (c.report == nullptr || !c.report->answered) {
    choice.why = "the terminal did not answer its queries in time: half blocks";
    return choice;
  }
  const TerminalReport& r = *c.report;
  std::string found = Answers(r);
  if (c.identity.known()) found += "; it is " + c.identity.Describe();
  if (c.tmux.inside) {
    found += "; inside " + TmuxName(c.tmux) + ", allow-passthrough ";
    found += c.tmux.passthrough == Kept::Yes ? "on" : c.tmux.passthrough == Kept::No ? "off" : "not said";
  }
  // Sets the mode first because Forms reads it. The answers make the first line of the reasons and
  // the choice the second, split at the newline that WriteReasons looks for.
  auto chosen = [&](GraphicsMode mode, const std::string& why) {
    choice.mode = mode;
    const std::string form = Forms(choice, c);
    choice.why = found + "\n" + ModeWords(mode) + (form.empty() ? "" : ", " + form) + (why.empty() ? "" : why);
    return choice;
  };
  // Only worth saying when pixels were on offer; a terminal with neither protocol goes on to the
  // plainer reason at the end.
  if (!c.pixelsKnown && (r.kitty || r.sixel)) {
    choice.why = found + "; but no size in pixels: half blocks";
    return choice;
  }
  const TerminalTraits* traits = TraitsFor(c.identity);
  // The terminal's own count wins and the table only fills in for a missing one. An answer of 16
  // is too few and 256 is enough, while 0 from both means not known and does not rule sixel out.
  int registers = r.colourRegisters;
  if (registers == 0 && traits != nullptr) registers = traits->colourRegisters;
  const bool fewRegisters = r.sixel && registers > 0 && registers < kSixelRegisters;
  if (c.tmux.inside) {
    // tmux answers the device attributes itself: 4 where it passes sixel
    // on. The kitty query goes wrapped, where tmux passes it on at all; the
    // terminal around tmux may still not answer through it.
    const bool outerKitty = c.identity.name == "kitty" || (traits != nullptr && traits->kittyEdits != Kept::Unknown);
    // No kitty answer is not a refusal here, as the terminal around tmux may be known by name or
    // by its row. A row that says No to edits counts too: such a terminal still takes whole
    // images.
    if (c.tmux.passthrough == Kept::Yes && (r.kitty || outerKitty)) {
      // Set before the call, as Forms adds the passthrough to the reasons it returns.
      choice.tmuxPassthrough = true;
      return chosen(GraphicsMode::Kitty, "");
    }
    if (r.sixel && !fewRegisters) return chosen(GraphicsMode::Sixel, ", which tmux passes on");
    // Past the return above, r.sixel can only be true together with too few registers, which is
    // why it alone picks the wording.
    std::string why = found + "\n";
    why += TmuxName(c.tmux) + (r.sixel ? " has fewer than " + std::to_string(kSixelRegisters) + " colour registers"
                                       : " passes no sixel on (its device attributes have no 4)");
    why += c.tmux.passthrough == Kept::Yes ? ", and the terminal around it is not known to take kitty graphics"
                                           : ", and no kitty graphics without allow-passthrough";
    choice.why = why + ": half blocks";
    return choice;
  }
  // Kitty goes before the register test, since the count of colour registers bears on sixel alone.
  if (r.kitty) return chosen(GraphicsMode::Kitty, "");
  if (fewRegisters) {
    choice.why = found + "; fewer than " + std::to_string(kSixelRegisters) + " colour registers for sixel: half blocks";
    return choice;
  }
  if (r.sixel) return chosen(GraphicsMode::Sixel, "");
  choice.why = found + ": half blocks";
  return choice;
}

GraphicsChoice ChooseGraphics(GraphicsMode asked, const std::string& noPixels, const TerminalReport* report,
                              bool pixelsKnown) {
  // The tmux state keeps its defaults here, and the identity is worked out only when there is a
  // report to take it from.
  GraphicsContext c;
  c.noPixels = noPixels;
  c.report = report;
  c.pixelsKnown = pixelsKnown;
  if (report != nullptr) c.identity = IdentityFromAnswers(*report);
  return ChooseGraphics(asked, c);
}

void WriteReasons(const GraphicsChoice& choice) {
  // The test is <= so that an empty reason still writes one line with the bare prefix. For "a\nb",
  // of size 3, at goes 0, 2, 4 and two lines come out.
  for (size_t at = 0; at <= choice.why.size();) {
    size_t end = choice.why.find('\n', at);
    if (end == std::string::npos) end = choice.why.size();
    std::fprintf(stderr, "yexintro: %s\n", choice.why.substr(at, end - at).c_str());
    at = end + 1;
  }
}

}  // namespace yex::term
