// What tmux around the program passes on to the terminal it runs in:
// allow-passthrough, as tmux itself says it (its answers to the terminal
// questions are its own, and say only whether it takes sixel).
#ifndef YEX_FRONT_TERMINAL_DETAIL_TMUX_H
#define YEX_FRONT_TERMINAL_DETAIL_TMUX_H

#include <chrono>
#include <string>

#include "front/terminal/detail/terminal_identity.h"

namespace yex::term {

// tmux's answer to `show -Apv allow-passthrough` and the pane's place
// ("#{pane_top} #{pane_left}"), a line each, into `state`: on (or all) is
// Yes, off No, anything else (an older tmux that has no such option)
// Unknown.
void TmuxFromAnswer(const std::string& answer, TmuxState& state);

// Runs tmux (found on PATH; its server through TMUX, the pane through
// TMUX_PANE) for allow-passthrough and the pane's place; passthrough
// Unknown when it cannot be run or does not answer within `limit`.
void AskTmux(std::chrono::milliseconds limit, TmuxState& state);

}  // namespace yex::term

#endif
