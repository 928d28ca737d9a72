#include "front/terminal/detail/capabilities.h"

#include <cstdlib>

#include "render/ansi_text.h"

namespace yex::term {

namespace {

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

bool Utf8Locale() { return TextCharsFromLocale() == TextChars::Utf8; }

const char* GraphicsModeName(GraphicsMode mode) {
  for (const auto& [name, value] : kGraphicsModeNames) {
    if (value == mode) return name;
  }
  return "?";
}

std::string NoPixelsHere() {
  const std::string term = Environment("TERM");
  const char* passes = ", which passes no images through by default";
  if (!Environment("TMUX").empty() || term.rfind("tmux", 0) == 0) return std::string("inside tmux") + passes;
  if (!Environment("STY").empty() || term.rfind("screen", 0) == 0) return std::string("inside screen") + passes;
  if (term.rfind("linux", 0) == 0) return "on the Linux console, which draws no pixels";
  return "";
}

namespace {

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

}  // namespace

GraphicsChoice ChooseGraphics(GraphicsMode asked, const std::string& noPixels, const TerminalReport* report,
                              bool pixelsKnown) {
  if (asked == GraphicsMode::Blocks) return {GraphicsMode::Blocks, "--terminal-graphics blocks: half blocks"};
  if (asked != GraphicsMode::Auto) {
    std::string why = std::string("--terminal-graphics ") + GraphicsModeName(asked) + ": " + GraphicsModeName(asked);
    if (!pixelsKnown) why += ", in cells of 8x16 pixels, as the terminal gives no size in pixels";
    return {asked, why};
  }
  if (!noPixels.empty()) {
    return {GraphicsMode::Blocks, noPixels + ": half blocks (--terminal-graphics sixel or kitty to try them)"};
  }
  if (report == nullptr || !report->answered) {
    return {GraphicsMode::Blocks, "the terminal did not answer its queries in time: half blocks"};
  }
  const std::string answers = Answers(*report);
  if (!pixelsKnown && (report->kitty || report->sixel)) {
    return {GraphicsMode::Blocks, answers + "; but no size in pixels: half blocks"};
  }
  if (report->kitty) return {GraphicsMode::Kitty, answers + ": kitty graphics"};
  if (report->sixel && report->colourRegisters > 0 && report->colourRegisters < kSixelRegisters) {
    return {GraphicsMode::Blocks,
            answers + "; fewer than " + std::to_string(kSixelRegisters) + " colour registers for sixel: half blocks"};
  }
  if (report->sixel) return {GraphicsMode::Sixel, answers + ": sixel"};
  return {GraphicsMode::Blocks, answers + ": half blocks"};
}

}  // namespace yex::term
