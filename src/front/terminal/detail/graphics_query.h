// Asking the terminal what it can draw: the kitty graphics protocol, sixel
// and its colour registers and largest image, the window's size in pixels,
// and what it is (its name and version, XTVERSION; its secondary device
// attributes), since some answer the questions as if they drew what they
// draw wrongly.
// The questions end with a request for the primary device attributes, which
// every terminal answers and answers last, so that the answers are known to
// be complete as soon as it comes, and nothing is left in the input. What is
// typed meanwhile is kept for the keyboard.
#ifndef YEX_FRONT_TERMINAL_DETAIL_GRAPHICS_QUERY_H
#define YEX_FRONT_TERMINAL_DETAIL_GRAPHICS_QUERY_H

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "vt/tokenizer.h"

namespace yex::term {

struct TerminalReport {
  bool answered = false;                  // the device attributes came: every answer is in
  bool kitty = false;                     // the kitty graphics query was answered OK
  bool sixel = false;                     // 4 among the device attributes
  int colourRegisters = 0;                // XTSMGRAPHICS; 0 when not said
  int sixelWidth = 0, sixelHeight = 0;    // the largest sixel image; 0 when not said
  int windowWidth = 0, windowHeight = 0;  // CSI 14 t, in pixels; 0 when not said
  int milliseconds = 0;                   // how long the answers took
  std::string version;                    // XTVERSION: "XTerm(379)", "Konsole 22.12.3"; empty when not said
  std::vector<int> secondary;             // the secondary device attributes (CSI > c); empty when not said
};

// The questions, in the order they are answered. `kittyQuery`: with the
// kitty graphics query (tmux takes an APC string for a window title, and
// gets it wrapped to pass through, or not at all).
std::string GraphicsQuery(bool kittyQuery = true, bool tmuxWrapped = false);

// A sequence wrapped for tmux to pass it on to the terminal it runs in
// (with allow-passthrough on): DCS tmux; the sequence, each ESC doubled; ST.
std::string WrapForTmux(std::string_view sequence);

// The id the kitty query names; its answer names it too.
inline constexpr int kQueryImageId = 31;

// The terminal's input while the answers come, a byte at a time, in
// vt::Tokenizer's tokens.
class ReplyParser {
 public:
  void Feed(char byte);
  // The device attributes came, and the answers with them.
  bool done() const { return report_.answered; }
  const TerminalReport& report() const { return report_; }
  // Bytes that were no answer (keys typed meanwhile), taken; a sequence
  // still open counts as typed.
  std::string TakeTyped();

 private:
  void Take(const vt::Token& token);
  void Csi(const vt::Token& token);

  vt::Tokenizer tokens_{true};
  std::string typed_;
  TerminalReport report_;
};

// How long the terminal has to answer what it can draw: a local terminal
// answers within a few milliseconds. What comes later is passed over as no
// key (KeyDecoder).
inline constexpr std::chrono::milliseconds kAnswerLimit{150};

// Sends the questions to the screen and reads the answers from `inFd` (a
// terminal in raw mode) for at most `limit`; the bytes that were no answer
// go to *typed.
TerminalReport AskTerminal(int inFd, std::chrono::milliseconds limit, std::string* typed,
                           const std::string& query = GraphicsQuery());

// The same in a Windows console with its VT input on: the answers come as
// the console's key records, read one at a time from standard input, and
// what comes after them stays there.
TerminalReport AskConsole(std::chrono::milliseconds limit, std::string* typed, const std::string& query);

}  // namespace yex::term

#endif
