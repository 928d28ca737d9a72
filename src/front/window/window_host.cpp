// The intro in an SDL window. SDL keeps the main thread (macOS wants its
// events there); the intro runs on a second thread on the real clock and
// hands every retrace that changed the screen to the newest-frame slot
// (pc/latest_frame.h), from which the main thread presents the newest at
// the monitor's refresh.
#include "front/window/window_host.h"

#ifndef YEX_HAVE_SDL

namespace yex {

void AddWindowOptions(CLI::App&, WindowOptions&) {}

bool DisplayAvailable(std::string* why) {
  *why = "this build has no window host";
  return false;
}

std::optional<int> RunWindow(const IntroOptions&, const WindowOptions&, FrameLog*, std::string* why) {
  *why = "this build has no window host";
  return std::nullopt;
}

}  // namespace yex

#else

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <SDL.h>

#include "cli/values.h"
#include "render/ansi_text.h"
#include "pc/frame.h"
#include "pc/latest_frame.h"
#include "pc/machine.h"
#include "files/output_file.h"
#include "render/present.h"
#include "front/window/detail/console.h"
#include "front/window/detail/frame_log.h"
#include "front/window/geometry.h"
#include "front/window/detail/keymap.h"
#include "front/window/detail/png_writer.h"
#include "front/window/renderer.h"
#include "render/terminal_cells.h"
#include "render/textscreen_render.h"
#include "pc/textscreen.h"
#include "signals/catcher.h"

namespace yex {

void AddWindowOptions(CLI::App& app, WindowOptions& options) {
  app.add_option("--scale", options.scale, "Window size: the 320x200 screen at 4:3 times N (default 4: 1280x960)")
      ->transform(cli::WholeNumber(1, 16))
      ->option_text("N");
  app.add_flag("--integer-scaling", options.integerScaling,
               "Make every pixel the same whole number of screen pixels (may leave black borders)");
  app.add_flag("--fullscreen", options.fullscreen, "Start in fullscreen (Alt+Enter or F11 toggles)");
  app.add_option("--frame-log", options.frameLog,
                 "Write a line to FILE for every retrace the intro saw: retrace, milliseconds since start, "
                 "blanked, colour-table and frame checksums")
      ->check(cli::FileName())
      ->option_text("FILE");
}

bool DisplayAvailable(std::string* why) {
#if !defined(__APPLE__) && !defined(_WIN32)
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
    *why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
#endif
  return sdl::InitVideo(why);
}

namespace {

using Steady = std::chrono::steady_clock;

// Ctrl+C in the terminal is Ctrl-Break, at once; SIGTERM and SIGHUP are
// left to the main loop.
void BreakOnInterrupt(int sig) {
  if (sig == SIGINT) Machine::PostBreakFromSignal();
}

// The intro's thread wakes the main thread's event wait with an event of
// our own, one at a time.
Uint32 g_wakeEvent = 0;
std::atomic<bool> g_wakePending{false};

void Wake() {
  if (g_wakePending.exchange(true)) return;
  SDL_Event ev{};
  ev.type = g_wakeEvent;
  SDL_PushEvent(&ev);
}

// How the intro's run ended.
struct Outcome {
  bool finished = false;
  int code = 0;
  std::string failure;  // what was thrown, if anything
};

// What the main thread found new in the mailbox.
struct News {
  bool frame = false;     // a retrace that changed the screen
  bool text = false;      // the text screen changed
  bool textMode = false;  // the adapter has left the graphics mode
};

// What the intro's thread leaves for the main thread besides the frames.
class Mailbox {
 public:
  void PostMode(bool graphics) {
    std::lock_guard lock(mutex_);
    textMode_ = !graphics;
  }
  void PostText(const model::TextScreen& text) {
    std::lock_guard lock(mutex_);
    text_ = text;
    textFresh_ = true;
  }
  void PostOutcome(const Outcome& outcome) {
    std::lock_guard lock(mutex_);
    outcome_ = outcome;
  }

  // Copies what is new into the main thread's own.
  News Take(model::TextScreen& text, Outcome& outcome) {
    std::lock_guard lock(mutex_);
    News news;
    news.text = std::exchange(textFresh_, false);
    if (news.text) text = text_;
    news.textMode = textMode_;
    if (outcome_.finished) outcome = outcome_;
    return news;
  }

 private:
  std::mutex mutex_;
  bool textMode_ = false;
  model::TextScreen text_;
  bool textFresh_ = false;
  Outcome outcome_;
};

// On the intro's thread: every retrace that changed the screen to the
// newest-frame slot, the mode to the mailbox. A frame still waiting when
// the graphics end stays: a window started from a terminal shows it
// before it closes.
class WindowFrameSink final : public FrameSink {
 public:
  explicit WindowFrameSink(Mailbox& box) : box_(box) {}

  void OnRetrace(uint64_t k, const FrameView& frame) override { latest_.OnRetrace(k, frame); }

  void OnModeChange(bool graphics) override {
    box_.PostMode(graphics);
    Wake();
  }

  // The main thread: the newest frame, if one came since the last call.
  bool Take(std::unique_ptr<FrameCopy>& frame) { return latest_.Take(frame); }

 private:
  Mailbox& box_;
  LatestFrameSink latest_{Wake, FramePacer::Every(1)};
};

// The text screen for the window, when there is no terminal to write it to.
class MailboxTextSink final : public TextSink {
 public:
  explicit MailboxTextSink(Mailbox& box) : box_(box) {}
  void OnConsole(ConsoleOp, uint8_t, uint8_t) override { Post(); }
  void OnExit(int) override { Post(); }

 private:
  void Post() {
    box_.PostText(model::TheTextScreen);
    Wake();
  }
  Mailbox& box_;
};

// The intro on a thread of its own; what it ended with goes to the mailbox.
class IntroThread {
 public:
  IntroThread(Machine& machine, Mailbox& box) : thread_([&machine, &box] { Run(machine, box); }) {}
  ~IntroThread() { thread_.join(); }
  IntroThread(const IntroThread&) = delete;
  IntroThread& operator=(const IntroThread&) = delete;

 private:
  static void Run(Machine& machine, Mailbox& box) {
    Outcome outcome{true, 1, {}};
    try {
      outcome.code = machine.Run();
    } catch (const std::exception& e) {
      outcome.failure = e.what();
    }
    box.PostOutcome(outcome);
    Wake();
  }
  std::thread thread_;
};

// The window and what it shows.
class Presenter {
 public:
  explicit Presenter(const WindowOptions& options) : options_(options) {}
  ~Presenter() { Close(); }
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  bool Open(std::string* why) {
    sdl::Rect size = sdl::WindowSizeFor(options_.scale, options_.integerScaling);
    // A window larger than the desktop gets the largest scale that fits.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      int scale = options_.scale;
      while (scale > 1 && (size.w > usable.w || size.h > usable.h)) {
        size = sdl::WindowSizeFor(--scale, options_.integerScaling);
      }
    }
    // Hidden until the renderer is made: making it may replace the window
    // (for OpenGL), which would otherwise show as a flash.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("YEX BBS #1 Intro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                               flags);
    if (window_ == nullptr) {
      *why = std::string("cannot open a window (") + SDL_GetError() + ")";
      return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    renderer_ = sdl::CreatePresenter(window_, why);
    if (renderer_ == nullptr) return false;
    frameTexture_ = sdl::CreateStreamingTexture(renderer_, 320, 200, why);
    if (frameTexture_ == nullptr) return false;
    if (options_.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    SDL_ShowWindow(window_);
    // Black until the intro's first retrace.
    Draw();
    return true;
  }

  void Close() {
    if (textTexture_ != nullptr) SDL_DestroyTexture(textTexture_);
    if (frameTexture_ != nullptr) SDL_DestroyTexture(frameTexture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    textTexture_ = frameTexture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
  }

  bool IsOpen() const { return window_ != nullptr; }

  void ShowFrame(const FrameCopy& state) {
    shownArgb_.resize(kFrameBytes);
    PresentFrame(state.View(), shownArgb_.data());
    shown_ = sdl::kGraphicsScreen;
    SDL_UpdateTexture(frameTexture_, nullptr, shownArgb_.data(), 320 * 4);
    current_ = frameTexture_;
    Draw();
  }

  void ShowText(const model::TextScreen& text, bool cursor) {
    int w = 0, h = 0;
    RenderTextScreen(text, cursor, shownArgb_, &w, &h);
    int tw = 0, th = 0;
    if (textTexture_ != nullptr) SDL_QueryTexture(textTexture_, nullptr, nullptr, &tw, &th);
    if (textTexture_ == nullptr || tw != w || th != h) {
      if (textTexture_ != nullptr) SDL_DestroyTexture(textTexture_);
      textTexture_ = sdl::CreateStreamingTexture(renderer_, w, h, nullptr);
      if (textTexture_ == nullptr) return;
      MakeRoomFor({w, h});
    }
    shown_ = {w, h};
    SDL_UpdateTexture(textTexture_, nullptr, shownArgb_.data(), w * 4);
    current_ = textTexture_;
    Draw();
  }

  void Draw() {
    if (renderer_ == nullptr) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (current_ != nullptr) {
      sdl::Rect r = Placement();
      SDL_Rect dst{r.x, r.y, r.w, r.h};
      SDL_RenderCopy(renderer_, current_, nullptr, &dst);
    }
    SDL_RenderPresent(renderer_);
  }

  void ToggleFullscreen() {
    if (window_ == nullptr) return;
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    // Back in a window made for the graphics screen, the text needs the room.
    if (full && current_ == textTexture_ && current_ != nullptr) MakeRoomFor(shown_);
    Draw();
  }

  // What is on screen, at the size it is shown, without the borders.
  void Screenshot() {
    if (shownArgb_.empty()) return;
    sdl::Rect r = Placement();
    std::vector<uint32_t> scaled;
    sdl::ScaleNearest(shownArgb_.data(), shown_.w, shown_.h, scaled, r.w, r.h);
    std::string name = sdl::NextScreenshotName(".");
    try {
      sdl::WritePng(name, scaled.data(), r.w, r.h);
      std::error_code ec;
      std::filesystem::path where = std::filesystem::absolute(name, ec);
      std::fprintf(stderr, "yexintro: screenshot saved to %s\n", ec ? name.c_str() : where.string().c_str());
    } catch (const FileError& e) {
      std::fprintf(stderr, "yexintro: %s\n", e.what());
    }
  }

 private:
  sdl::Rect Placement() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return sdl::FitPicture(w, h, options_.integerScaling, shown_);
  }

  // The text mode has twice the graphics screen's pixels each way: a window
  // smaller than them (--scale 1) grows about its centre to show every one,
  // and is kept from shrinking below that while the text is up.
  void MakeRoomFor(sdl::Source source) {
    sdl::Rect least = sdl::WindowSizeFor(1, options_.integerScaling, source);
    sdl::Rect now;
    SDL_GetWindowSize(window_, &now.w, &now.h);
    SDL_GetWindowPosition(window_, &now.x, &now.y);
    // (SDL grows the window itself when its minimum is set, from its corner.)
    SDL_SetWindowMinimumSize(window_, least.w, least.h);
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    if (now.w >= least.w && now.h >= least.h) return;
    sdl::Rect grown = sdl::Grown(now, least.w, least.h);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &usable) == 0) {
      grown = sdl::KeptWithin(grown, {usable.x, usable.y, usable.w, usable.h});
    }
    SDL_SetWindowSize(window_, grown.w, grown.h);
    SDL_SetWindowPosition(window_, grown.x, grown.y);
  }

  const WindowOptions& options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frameTexture_ = nullptr;
  SDL_Texture* textTexture_ = nullptr;
  SDL_Texture* current_ = nullptr;
  std::vector<uint32_t> shownArgb_;
  sdl::Source shown_ = sdl::kGraphicsScreen;  // the size of what shownArgb_ holds
};

// The VGA cursor blinks at a sixteenth of the refresh rate, on its own
// clock whatever is written.
class CursorBlink {
 public:
  bool started() const { return started_; }

  // Whether the cursor shows at `now`; the first call starts the clock.
  bool At(Steady::time_point now) {
    if (!started_) start_ = now;
    started_ = true;
    long phase = long(std::chrono::duration<double, std::milli>(now - start_).count() / kHalfPeriodMs);
    next_ = start_ + std::chrono::microseconds(int64_t((phase + 1) * kHalfPeriodMs * 1000));
    return phase % 2 == 0;
  }

  // Milliseconds (at least 1, at most `most`) until the cursor changes.
  int MsUntilChange(Steady::time_point now, int most) const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_ - now).count();
    return int(std::clamp<long long>(left, 1, most));
  }

 private:
  static constexpr double kHalfPeriodMs = 8 * 1000.0 / kRetraceHz;
  bool started_ = false;
  Steady::time_point start_, next_;
};

// The terminal's size, for the text mode the information screen comes back
// to: at least the PC's 80 columns, so that a narrower terminal shows the
// screen cut at its edge (the writer cuts) rather than wrapped.
void TerminalSize(MachineConfig& config) {
  int columns = 0, rows = 0;
  if (!TerminalCells(stdout, &columns, &rows)) return;
  config.textColumns = uint8_t(std::clamp<int>(columns, 80, 255));
  config.textRows = uint8_t(std::min<int>(rows, 255));
}

// Started from a terminal, the terminal is the text mode the intro returns
// to; otherwise the window shows the text screen.
MachineConfig WindowMachineConfig(const IntroOptions& intro, bool terminal) {
  MachineConfig config = ConfigFor(intro);
  if (terminal) TerminalSize(config);
  return config;
}

// One run of the intro in an open window: the main thread's side. The
// intro's clock starts with it.
class WindowSession {
 public:
  WindowSession(const IntroOptions& intro, Presenter& presenter, FrameLog* log)
      : terminal_(console_.present()),
        presenter_(presenter),
        machine_(MakeRealClock(), WindowMachineConfig(intro, terminal_)),
        frames_(box_),
        text_(box_),
        ansi_(stdout, ColorModeFromEnvironment(), TextCharsFromLocale()),
        log_(log) {
    if (log_ != nullptr) machine_.AddFrameSink(log_);
    machine_.AddFrameSink(&frames_);
    if (terminal_) {
      machine_.AddTextSink(&ansi_);
    } else {
      machine_.AddTextSink(&text_);
    }
  }

  // The intro to its end; returns the exit code.
  int Run() {
    sig::Catcher signals({SIGINT, SIGTERM, SIGHUP}, sig::CatchOptions{BreakOnInterrupt});
    if (log_ != nullptr) log_->Start();
    {
      IntroThread intro(machine_, box_);
      while (!done_) {
        PumpEvents();
        EndOnSignal(signals);
        Update();
      }
    }
    presenter_.Close();
    if (!outcome_.failure.empty()) {
      std::fprintf(stderr, "yexintro: %s\n", outcome_.failure.c_str());
      return 1;
    }
    return outcome_.code;
  }

 private:
  // Waits for an event, at most until the cursor next changes, and handles
  // all that came.
  void PumpEvents() {
    int timeout = blink_.started() ? blink_.MsUntilChange(Steady::now(), 50) : 50;
    SDL_Event ev;
    if (!SDL_WaitEventTimeout(&ev, timeout)) return;
    Handle(ev);
    while (SDL_PollEvent(&ev)) Handle(ev);
  }

  void Handle(const SDL_Event& ev) {
    if (ev.type == g_wakeEvent) {
      g_wakePending = false;
      return;
    }
    switch (ev.type) {
      case SDL_QUIT: OnClose(); break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
          presenter_.Draw();
        }
        break;
      case SDL_KEYDOWN: OnKey(ev.key); break;
      default: break;
    }
  }

  // The close button is Ctrl-Break while the intro runs, and closes the
  // text screen after it.
  void OnClose() {
    if (outcome_.finished) {
      done_ = true;
    } else if (!closeAsked_) {
      closeAsked_ = true;
      machine_.PostBreak();
    }
  }

  void OnKey(const SDL_KeyboardEvent& key) {
    sdl::KeyResult result = sdl::TranslateKey(key.keysym.scancode, key.keysym.mod);
    bool repeat = key.repeat != 0;
    switch (result.action) {
      case sdl::KeyAction::Keystroke:
      case sdl::KeyAction::Break:
        if (!outcome_.finished) {
          if (result.action == sdl::KeyAction::Break) machine_.PostBreak();
          else machine_.PostKey(result.keystroke);
        } else if (!repeat) {
          // Once the intro has ended, a new key press (not the repeat of
          // the one held down) closes the text screen.
          done_ = true;
        }
        break;
      case sdl::KeyAction::ToggleFullscreen:
        if (!repeat) presenter_.ToggleFullscreen();
        break;
      case sdl::KeyAction::Screenshot:
        if (!repeat) presenter_.Screenshot();
        break;
      case sdl::KeyAction::None: break;
    }
  }

  // Shows what the intro's thread has left, and ends the loop when it is
  // time to.
  void Update() {
    // The frame after the rest: one that came before the graphics ended is
    // taken with the news of their end.
    News news = box_.Take(textScreen_, outcome_);
    news.frame = frames_.Take(frame_);
    if (presenter_.IsOpen()) {
      if (news.frame && (!news.textMode || terminal_)) presenter_.ShowFrame(*frame_);
      if (news.textMode && terminal_) {
        // The information screen is the terminal's; the last frame (black)
        // has been shown, and keys typed from now on are the shell's.
        presenter_.Close();
      } else if (news.textMode) {
        ShowText(news.text);
      }
    }
    // In the window, the text stays until a key or the close button,
    // unless the close button already ended the run.
    if (outcome_.finished && (terminal_ || closeAsked_ || !presenter_.IsOpen() || !outcome_.failure.empty())) {
      done_ = true;
    }
  }

  void ShowText(bool fresh) {
    bool cursor = blink_.At(Steady::now());
    if (textScreen_.cells.empty()) return;
    if (fresh || shownCursor_ != cursor) {
      presenter_.ShowText(textScreen_, cursor);
      shownCursor_ = cursor;
    }
  }

  void EndOnSignal(const sig::Catcher& signals) {
    int sig;
    while (signals.Next(&sig)) {
      if (sig != SIGINT) EndBySignal(sig);
    }
  }

  // SIGTERM, SIGHUP: away at once, the terminal left in its own colours.
  [[noreturn]] void EndBySignal(int sig) {
    presenter_.Close();
    if (terminal_) {
      std::fputs("\x1b[0m", stdout);
      std::fflush(stdout);
    }
    FinishFrameLog(log_);  // what was seen until the signal
    SDL_Quit();
    sig::DieOf(sig);
  }

  StartingConsole console_;
  const bool terminal_;  // started from a terminal
  Presenter& presenter_;
  Mailbox box_;
  Machine machine_;
  WindowFrameSink frames_;
  MailboxTextSink text_;
  AnsiTextWriter ansi_;
  FrameLog* log_;

  // The main thread's copies of what the intro's thread posted.
  std::unique_ptr<FrameCopy> frame_ = std::make_unique<FrameCopy>();
  model::TextScreen textScreen_;
  Outcome outcome_;

  // The text screen in the window: the cursor's clock, and the cursor as
  // last drawn (none yet).
  CursorBlink blink_;
  std::optional<bool> shownCursor_;

  bool closeAsked_ = false;  // the window's close button acted as Ctrl-Break
  bool done_ = false;        // the main loop ends
};

}  // namespace

std::optional<int> RunWindow(const IntroOptions& intro, const WindowOptions& options, FrameLog* log, std::string* why) {
  if (!sdl::InitVideo(why)) return std::nullopt;
  if (g_wakeEvent == 0) g_wakeEvent = SDL_RegisterEvents(1);
  SDL_StopTextInput();  // keys are read by their place on the keyboard, no input method
  int code;
  {
    Presenter presenter(options);
    if (!presenter.Open(why)) return std::nullopt;
    code = WindowSession(intro, presenter, log).Run();
  }
  SDL_Quit();
  return code;
}

}  // namespace yex

#endif
