#include "front/terminal/terminal_host.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "cli/values.h"
#include "front/terminal/detail/frame_thread.h"
#include "front/terminal/detail/graphics_query.h"
#include "front/terminal/detail/key_reader.h"
#include "front/terminal/detail/kitty.h"
#include "front/terminal/detail/pipe.h"
#include "front/terminal/detail/screen.h"
#include "front/terminal/detail/sixel.h"
#include "front/terminal/detail/signals.h"
#include "front/terminal/detail/suspension.h"
#include "front/terminal/detail/terminal_identity.h"
#include "front/terminal/detail/tmux.h"
#include "front/terminal/detail/tty.h"
#include "pc/latest_frame.h"
#include "pc/machine.h"
#include "render/ansi_text.h"

namespace yex {

bool TerminalAvailable() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

namespace {

using Clock = std::chrono::steady_clock;

// The shorter of two poll timeouts, -1 being forever.
int Sooner(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

term::Palette PaletteFromEnvironment() {
  return ColorModeFromEnvironment() == ColorMode::TrueColor ? term::Palette::TrueColor : term::Palette::Cube256;
}

// Without UTF-8, block characters would come out as bytes the terminal
// shows as something else; coloured spaces it shows as they are.
term::Glyphs GlyphsFromEnvironment() { return term::Utf8Locale() ? term::Glyphs::HalfBlocks : term::Glyphs::Spaces; }

constexpr std::chrono::milliseconds kQueryLimit = term::kAnswerLimit;
// How long tmux has to say what it passes through: it answers in a few
// milliseconds.
constexpr std::chrono::milliseconds kTmuxLimit{500};

// A cell's size in pixels, for a terminal that says its size in cells only:
// from the text area it reported in pixels, or the largest sixel image
// (xterm's is its window's text area, up to a limit).
term::CellSize CellFromAnswers(const term::TerminalReport& report, const term::TerminalShape& shape) {
  if (report.windowWidth > 0 && report.windowHeight > 0) {
    return {report.windowWidth / shape.columns, report.windowHeight / shape.rows};
  }
  if (report.sixelWidth > 0 && report.sixelHeight > 0) {
    return {report.sixelWidth / shape.columns, report.sixelHeight / shape.rows};
  }
  return {};
}

// What the terminal was found to draw with, from what it answered (asked
// only when the choice is not already made).
struct Found {
  term::GraphicsChoice choice;
  term::TerminalReport report;
  term::CellSize cell;   // where TIOCGWINSZ gives no pixels
  std::string typed;     // keys typed while the terminal was asked
  term::TmuxState tmux;  // tmux around the program, and the pane's place
};

// The cell a forced pixel mode takes where nothing says the cell's size.
constexpr term::CellSize kAssumedCell{8, 16};

Found FindGraphics(const TerminalOptions& options, bool verbose) {
  Found f;
  const term::EnvironmentMap env = term::TerminalEnvironment();
  term::GraphicsContext context;
  context.noPixels = term::NoPixelsIn(env);
  context.tmux = term::TmuxFromEnvironment(env);
  const term::GraphicsMode asked = options.graphics;
  const bool ask = asked != term::GraphicsMode::Blocks &&
                   (asked != term::GraphicsMode::Auto || context.noPixels.empty());
  if (ask && context.tmux.inside) term::AskTmux(kTmuxLimit, context.tmux);
  if (ask) {
    // tmux takes an APC string for the window's title: the kitty query goes
    // to it only wrapped, where it passes that on.
    const bool kittyQuery = !context.tmux.inside || context.tmux.passthrough == term::Kept::Yes;
    f.report = term::AskTerminal(STDIN_FILENO, kQueryLimit, &f.typed,
                                 term::GraphicsQuery(kittyQuery, context.tmux.inside));
    if (context.tmux.inside && context.tmux.version.empty() && f.report.version.rfind("tmux ", 0) == 0) {
      context.tmux.version = f.report.version.substr(5);
    }
  }
  const term::TerminalShape shape = term::TerminalSize();
  f.cell = CellFromAnswers(f.report, shape);
  context.report = ask ? &f.report : nullptr;
  context.pixelsKnown = (shape.xpixel > 0 && shape.ypixel > 0) || f.cell.width > 0;
  context.identity = term::IdentifyTerminal(context.report, env);
  f.choice = term::ChooseGraphics(asked, context);
  f.tmux = context.tmux;
  if (verbose) term::WriteReasons(f.choice);
  if (f.cell.width <= 0 || f.cell.height <= 0) f.cell = kAssumedCell;
  return f;
}

// What the frames are drawn with.
struct Drawing {
  std::unique_ptr<term::FrameRenderer> renderer;
  std::optional<term::SendWindow> window;  // the pixel modes' bytes a second
  std::string typed;                       // keys typed while the terminal was asked
};

Drawing MakeDrawing(Found found) {
  Drawing d;
  d.typed = std::move(found.typed);
  switch (found.choice.mode) {
    case term::GraphicsMode::Kitty: {
      auto kitty = std::make_unique<term::KittyRenderer>(found.cell);
      kitty->SetWhole(found.choice.kitty == term::KittyForm::Whole);
      kitty->SetTmux(found.choice.tmuxPassthrough, found.tmux.paneTop, found.tmux.paneLeft);
      d.renderer = std::move(kitty);
      term::SetGraphicsModes(
          "", term::KittyDeleteAtEnd(found.choice.tmuxPassthrough, found.choice.kittyBlankFirst).c_str());
      break;
    }
    case term::GraphicsMode::Sixel: {
      auto sixel = std::make_unique<term::SixelRenderer>(found.cell, found.choice.maxWidth, found.choice.maxHeight);
      sixel->SetOpaque(found.choice.sixel == term::SixelForm::Opaque);
      d.renderer = std::move(sixel);
      term::SetGraphicsModes(term::kSixelEnter, term::kSixelLeave);
      break;
    }
    default: d.renderer = term::MakeBlockRenderer(PaletteFromEnvironment(), GlyphsFromEnvironment()); return d;
  }
  d.window.emplace(term::kPixelBytesPerSecond);
  return d;
}

// The terminal's side of a run, on a thread of its own: frames drawn as they
// come, the first key, and the signals that resize, suspend, continue, break
// and end.
class TerminalSession {
 public:
  TerminalSession(Machine& machine, const TerminalOptions& options, Drawing drawing, const term::SignalScope& signals)
      : machine_(machine),
        frames_([this] { wake_.Put(1); }, FramePacer(options.maxFps), std::move(drawing.renderer), drawing.window),
        keys_(STDIN_FILENO, [this](uint16_t keystroke) { machine_.PostKey(keystroke); }),
        signals_(signals),
        suspension_(frames_.screen(), signals) {
    keys_.FeedTyped(drawing.typed, Clock::now());
  }
  ~TerminalSession() { frames_.Stop(); }

  term::FrameThread& frames() { return frames_; }
  void Start() {
    frames_.Start([this] {
      WaitAndServe();
      wake_.Drain();
    });
  }

 private:
  // One poll of the signals, the frames and the keys, and what came.
  void WaitAndServe() {
    Clock::time_point now = Clock::now();
    suspension_.Watch(keys_.wanted(), now);
    int timeout = Sooner(keys_.TimeoutMs(now), suspension_.WatchMs(keys_.wanted(), now));
    if (frames_.heldBack()) timeout = Sooner(timeout, frames_.screen().RetryMs());
    pollfd fds[3] = {{signals_.fd(), POLLIN, 0}, {wake_.fd(), POLLIN, 0}, {keys_.fd(), POLLIN, 0}};
    int ready = poll(fds, keys_.wanted() ? 3 : 2, timeout);
    if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    if (ready > 0 && (fds[0].revents & POLLIN)) ServeSignals();
    keys_.Service(ready > 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)), Clock::now());
  }

  void ServeSignals() {
    int sig;
    while (signals_.Next(&sig)) {
      switch (sig) {
        case SIGWINCH:
          frames_.screen().Fit();
          frames_.Repeat();
          break;
        case SIGTSTP:
          suspension_.Suspend([this](int other) { BreakOrEnd(other); });
          frames_.Repeat();
          break;
        case SIGCONT:
          // Stopped and continued from outside: take the terminal again.
          suspension_.Resume();
          frames_.Repeat();
          break;
        default: BreakOrEnd(sig);
      }
    }
  }

  // Ctrl-C and the ends: what a stopped program acts on too.
  void BreakOrEnd(int sig) {
    if (sig == SIGINT) {
      // Ctrl-C is the PC's Ctrl-Break.
      machine_.PostBreak();
      keys_.Stop();
    }
    if (term::EndsTheProgram(sig)) frames_.screen().DieOf(sig);
  }

  Machine& machine_;
  // Readable when there is something new: a frame, a stop.
  term::Pipe wake_;
  term::FrameThread frames_;
  term::KeyReader keys_;  // the terminal's thread only
  const term::SignalScope& signals_;
  term::Suspension suspension_;
};

// The terminal in raw mode, and given back however the run ends (a fault
// too).
class RawTerminal {
 public:
  RawTerminal() : crash_(GiveBack) { term::EnterRawMode(); }
  ~RawTerminal() { term::RestoreTerminal(); }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  // In a crash's handler: writes and tcsetattr only.
  static void GiveBack(int) { term::RestoreTerminal(true); }
  sig::OnCrash crash_;
};

// The run with the terminal ours; undone in reverse order however it ends.
int RunInTerminal(Machine& machine, const TerminalOptions& options, bool verbose) {
  term::SignalScope signals;  // first, to go last: an end that came acts with the terminal given back
  RawTerminal raw;
  TerminalSession session(machine, options, MakeDrawing(FindGraphics(options, verbose)), signals);
  AnsiTextWriter text(stdout, ColorModeFromEnvironment(), TextCharsFromLocale());
  term::LockedTextSink lockedText(text, session.frames().output());
  machine.AddFrameSink(&session.frames());
  machine.AddTextSink(&lockedText);
  session.Start();
  int code = machine.Run();
  session.frames().Stop();
  std::fflush(stdout);
  session.frames().RethrowFailure();
  return code;
}

}  // namespace

int RunTerminal(const IntroOptions& intro, const TerminalOptions& terminal) {
  if (std::string unfit = term::TerminalUnfit(); !unfit.empty()) {
    std::fprintf(stderr, "yexintro: %s; use 'yexintro record' to make a recording\n", unfit.c_str());
    return 2;
  }
  if (!term::SaveTerminal(STDIN_FILENO, STDOUT_FILENO)) {
    std::fprintf(stderr, "yexintro: cannot read the terminal's modes: %s\n", std::strerror(errno));
    return 2;
  }
  Machine machine(MakeRealClock(), term::ConfigForTerminal(intro));
  machine.captureStdout = true;
  int code = RunInTerminal(machine, terminal, intro.verbose);
  term::WriteCapturedReport(machine);
  return code;
}

}  // namespace yex
