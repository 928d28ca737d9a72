// The intro in a Windows console (Windows Terminal, the Windows 10 and 11
// console): the frame as sixel images where the terminal answers that it
// draws them (Windows Terminal since 1.22), else as half blocks in 24-bit
// colour, through the console's VT mode, in UTF-8, the information screen
// left on the main screen. The questions, the choice and the sixel are the
// POSIX terminal's. Keys come as the terminal's sequences (the console's VT input);
// Ctrl+C and Ctrl+Break are the console's event, the PC's Ctrl-Break; the
// window's size is watched, as there is no resize signal. The modes and
// code pages are given back however the run ends: its end, an exception,
// the console's close, a crash. A console that refuses the VT mode gets one
// line.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "front/terminal/detail/byte_budget.h"
#include "front/terminal/detail/capabilities.h"
#include "front/terminal/detail/frame_thread.h"
#include "front/terminal/detail/graphics_query.h"
#include "front/terminal/detail/keys.h"
#include "front/terminal/detail/renderer.h"
#include "front/terminal/detail/screen.h"
#include "front/terminal/detail/signals.h"
#include "front/terminal/detail/sixel.h"
#include "front/terminal/detail/terminal_identity.h"
#include "front/terminal/detail/tty.h"
#include "front/terminal/detail/tty_windows.h"
#include "front/terminal/terminal_host.h"
#include "pc/latest_frame.h"
#include "pc/machine.h"
#include "render/ansi_text.h"

namespace yex {

namespace term {

// What the console can show is asked when the run starts (its VT mode).
std::string TerminalUnfit() { return ""; }

}  // namespace term

bool TerminalAvailable() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
         GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

namespace {

using Clock = std::chrono::steady_clock;

// How often the console's size and events are looked at when nothing else
// wakes the thread.
constexpr DWORD kWatchMs = 50;
constexpr std::chrono::milliseconds kEscapeWait{40};

// What names the terminal around a console program: no TERM, and no tmux
// or screen can stand between it and its console (under Wine they do, with
// Wine's console between).
term::EnvironmentMap ConsoleEnvironment() {
  term::EnvironmentMap env = term::TerminalEnvironment();
  for (const char* unix : {"TERM", "TMUX", "STY"}) env.erase(unix);
  return env;
}

// The text area the terminal reported in pixels, in cells (Windows
// Terminal's sixel takes cells of 10x20 whatever its font); none when it
// said none.
term::CellSize CellFromAnswers(const term::TerminalReport& report, const term::TerminalShape& shape) {
  if (report.windowWidth <= 0 || report.windowHeight <= 0) return {};
  return {report.windowWidth / shape.columns, report.windowHeight / shape.rows};
}

// What the frames are drawn with, and the keys typed while it was asked.
struct Drawing {
  std::unique_ptr<term::FrameRenderer> renderer;
  std::optional<term::SendWindow> window;  // sixel's bytes a second
  std::string typed;
};

// Asks the console what it draws, unless the choice is made already; kitty
// graphics no Windows console takes, so it is not asked for.
Drawing FindDrawing(const TerminalOptions& options, bool verbose) {
  Drawing d;
  const term::EnvironmentMap env = ConsoleEnvironment();
  term::GraphicsContext context;
  term::TerminalReport report;
  const bool ask = options.graphics != term::GraphicsMode::Blocks;
  if (ask) report = term::AskConsole(term::kAnswerLimit, &d.typed, term::GraphicsQuery(false));
  const term::CellSize cell = CellFromAnswers(report, term::TerminalSize());
  context.report = ask ? &report : nullptr;
  context.pixelsKnown = cell.width > 0 && cell.height > 0;
  context.identity = term::IdentifyTerminal(context.report, env);
  const term::GraphicsChoice choice = term::ChooseGraphics(options.graphics, context);
  if (verbose) term::WriteReasons(choice);
  if (choice.mode != term::GraphicsMode::Sixel) {
    d.renderer = term::MakeBlockRenderer(term::Palette::TrueColor, term::Glyphs::HalfBlocks);
    return d;
  }
  // Forced, with no size said: cells of 8x16, as on POSIX (and as the
  // choice says).
  auto sixel = std::make_unique<term::SixelRenderer>(context.pixelsKnown ? cell : term::CellSize{8, 16},
                                                     choice.maxWidth, choice.maxHeight);
  sixel->SetOpaque(choice.sixel == term::SixelForm::Opaque);
  d.renderer = std::move(sixel);
  d.window.emplace(term::kPixelBytesPerSecond);
  term::SetGraphicsModes(term::kSixelEnter, term::kSixelLeave);
  return d;
}

// The console's side of a run, on a thread of its own: frames drawn as they
// come, the first key, Ctrl+C and the console's other events, and its size.
class ConsoleSession {
 public:
  ConsoleSession(Machine& machine, const TerminalOptions& options, Drawing drawing, const term::SignalScope& signals)
      : machine_(machine),
        wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        in_(GetStdHandle(STD_INPUT_HANDLE)),
        frames_([this] { SetEvent(wake_); }, FramePacer(options.maxFps), std::move(drawing.renderer), drawing.window),
        signals_(signals),
        shape_(term::TerminalSize()) {
    // Typed while the console was asked: the keys, as if read now.
    for (char byte : drawing.typed) Feed(uint8_t(byte));
  }
  ~ConsoleSession() {
    frames_.Stop();
    CloseHandle(wake_);
  }

  term::FrameThread& frames() { return frames_; }
  void Start() {
    frames_.Start([this] { WaitAndServe(); });
  }

 private:
  void WaitAndServe() {
    DWORD timeout = kWatchMs;
    if (frames_.heldBack()) timeout = std::min<DWORD>(timeout, DWORD(std::max(0, frames_.screen().RetryMs())));
    const Clock::time_point now = Clock::now();
    if (decoder_.Pending()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(escapeDeadline_ - now).count();
      timeout = std::min<DWORD>(timeout, DWORD(std::max<long long>(0, left)));
    }
    HANDLE handles[2] = {wake_, in_};
    WaitForMultipleObjects(keysWanted_ ? 2 : 1, handles, FALSE, timeout);
    ServeSignals();
    if (keysWanted_) ReadKeys();
    if (keysWanted_ && decoder_.Pending() && Clock::now() >= escapeDeadline_) Post(decoder_.Timeout());
    const term::TerminalShape shape = term::TerminalSize();
    if (shape.columns != shape_.columns || shape.rows != shape_.rows) {
      shape_ = shape;
      frames_.screen().Fit();
      frames_.Repeat();
    }
  }

  void ServeSignals() {
    int sig;
    while (signals_.Next(&sig)) {
      if (sig == SIGINT) {
        // Ctrl+C is the PC's Ctrl-Break.
        machine_.PostBreak();
        keysWanted_ = false;
      }
      if (term::EndsTheProgram(sig)) frames_.screen().DieOf(sig);
    }
  }

  // The console's input records: key presses as the characters of the
  // terminal's sequences (UTF-16, into UTF-8 for the decoder); the rest
  // (focus, size, mouse) passed over, and answers that came too late too.
  void ReadKeys() {
    DWORD waiting = 0;
    while (keysWanted_ && GetNumberOfConsoleInputEvents(in_, &waiting) && waiting > 0) {
      INPUT_RECORD records[64];
      DWORD n = 0;
      if (!ReadConsoleInputW(in_, records, std::min<DWORD>(waiting, 64), &n) || n == 0) return;
      for (DWORD i = 0; i < n && keysWanted_; ++i) {
        for (char byte : keyBytes_.Bytes(term::KeyOfRecord(records[i]))) Feed(uint8_t(byte));
      }
    }
  }

  void Feed(uint8_t byte) {
    if (!keysWanted_) return;
    escapeDeadline_ = Clock::now() + kEscapeWait;
    Post(decoder_.Feed(byte));
  }

  void Post(std::optional<uint16_t> keystroke) {
    if (!keystroke) return;
    machine_.PostKey(*keystroke);
    keysWanted_ = false;
  }

  Machine& machine_;
  HANDLE wake_, in_;
  term::FrameThread frames_;
  const term::SignalScope& signals_;
  term::ConsoleKeyBytes keyBytes_;
  term::KeyDecoder decoder_;
  bool keysWanted_ = true;
  Clock::time_point escapeDeadline_{};
  term::TerminalShape shape_;
};

// A crash gives the console back before it takes its course.
LONG WINAPI GiveBackOnCrash(EXCEPTION_POINTERS*) {
  term::RestoreTerminal(true);
  return EXCEPTION_CONTINUE_SEARCH;
}

// The console's modes, and given back however the run ends.
class ConsoleModes {
 public:
  ConsoleModes() : previous_(SetUnhandledExceptionFilter(GiveBackOnCrash)) {}
  ~ConsoleModes() {
    term::RestoreTerminal();
    SetUnhandledExceptionFilter(previous_);
  }
  ConsoleModes(const ConsoleModes&) = delete;
  ConsoleModes& operator=(const ConsoleModes&) = delete;

 private:
  LPTOP_LEVEL_EXCEPTION_FILTER previous_;
};

int RunInConsole(Machine& machine, const TerminalOptions& options, bool verbose) {
  term::SignalScope signals;  // first, to go last
  ConsoleModes modes;
  ConsoleSession session(machine, options, FindDrawing(options, verbose), signals);
  // The console takes UTF-8 now: the information screen's characters as
  // they are.
  const char* noColor = std::getenv("NO_COLOR");
  AnsiTextWriter text(stdout, noColor != nullptr && noColor[0] != '\0' ? ColorMode::None : ColorMode::TrueColor,
                      TextChars::Utf8);
  term::LockedTextSink lockedText(text, session.frames().output());
  // Buffered, the C runtime hands the console whole writes, as WriteFile
  // does (Wine's console drops the escapes' ESC from its unbuffered
  // writes); the writer flushes at every line end.
  static char buffer[1 << 16];
  std::fflush(stdout);
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  machine.AddFrameSink(&session.frames());
  machine.AddTextSink(&lockedText);
  session.Start();
  int code = machine.Run();
  session.frames().Stop();
  std::fflush(stdout);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  session.frames().RethrowFailure();
  return code;
}

}  // namespace

int RunTerminal(const IntroOptions& intro, const TerminalOptions& terminal) {
  if (terminal.graphics == term::GraphicsMode::Kitty) {
    std::fprintf(stderr, "yexintro: --terminal-graphics kitty is not available in a Windows console; "
                         "use sixel or blocks\n");
    return 2;
  }
  if (!term::SaveTerminal(0, 1)) {
    std::fprintf(stderr, "yexintro: --terminal needs standard input and output to be a console\n");
    return 2;
  }
  if (!term::EnterConsoleModes()) {
    std::fprintf(stderr, "yexintro: this console takes no escape sequences (its VT mode cannot be set); "
                         "use 'yexintro record' to make a recording\n");
    return 2;
  }
  Machine machine(MakeRealClock(), term::ConfigForTerminal(intro));
  machine.captureStdout = true;
  int code = RunInConsole(machine, terminal, intro.verbose);
  term::WriteCapturedReport(machine);
  return code;
}

}  // namespace yex
