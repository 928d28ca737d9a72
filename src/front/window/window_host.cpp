// The intro in an SDL window. SDL keeps the main thread (macOS wants its
// events there); the intro runs on a second thread on the real clock and
// hands every retrace that changed the screen to a mailbox, from which the
// main thread presents the newest at the monitor's refresh.
#include "front/window/window_host.h"

#ifndef YEX_HAVE_SDL

namespace yex {

void AddWindowOptions(CLI::App&, WindowOptions&) {}

bool DisplayAvailable(std::string* why) {
  *why = "this build has no window host";
  return false;
}

std::optional<int> RunWindow(const IntroOptions&, const WindowOptions&, std::string* why) {
  *why = "this build has no window host";
  return std::nullopt;
}

}  // namespace yex

#else

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <SDL.h>

#include "cli/values.h"
#include "render/ansi_text.h"
#include "pc/frame.h"
#include "pc/machine.h"
#include "files/output_file.h"
#include "render/present.h"
#include "front/window/geometry.h"
#include "front/window/keymap.h"
#include "front/window/png_writer.h"
#include "front/window/renderer.h"
#include "render/textscreen_render.h"
#include "pc/textscreen.h"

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

// SIGTERM and SIGHUP: the number of the signal, for the main loop to act on.
volatile sig_atomic_t g_endSignal = 0;

void OnInterrupt(int) { Machine::PostBreakFromSignal(); }
void OnEnd(int sig) { g_endSignal = sig; }

// What the intro's thread leaves for the main thread.
struct Mailbox {
  std::mutex mutex;
  FrameCopy frame;  // the newest retrace that changed the screen
  bool frameFresh = false;
  bool textMode = false;  // the adapter has left the graphics mode
  model::TextScreen text;
  bool textFresh = false;
  bool finished = false;
  int code = 0;
  std::string failure;
};

Uint32 g_wakeEvent = 0;
std::atomic<bool> g_wakePending{false};

void Wake() {
  if (g_wakePending.exchange(true)) return;
  SDL_Event ev{};
  ev.type = g_wakeEvent;
  SDL_PushEvent(&ev);
}

// On the intro's thread: a retrace that shows the same as the one before is
// left out; the newest one waits in the mailbox.
class MailboxFrameSink final : public FrameSink {
 public:
  MailboxFrameSink(Mailbox& box, std::FILE* log) : box_(box), log_(log), start_(Steady::now()) {}

  void OnRetrace(uint64_t k, const FrameView& frame) override {
    if (log_ != nullptr) {
      double ms = std::chrono::duration<double, std::milli>(Steady::now() - start_).count();
      std::fprintf(log_, "%llu %.3f %d %016llx %016llx\n", (unsigned long long)k, ms, frame.blanked ? 1 : 0,
                   (unsigned long long)Checksum(frame.palette, kPaletteBytes),
                   (unsigned long long)Checksum(frame.pixels, kFrameBytes));
    }
    if (have_ && last_.Same(frame)) return;
    have_ = true;
    last_.Take(frame);
    {
      std::lock_guard lock(box_.mutex);
      box_.frame = last_;
      box_.frameFresh = true;
    }
    Wake();
  }

  void OnModeChange(bool graphics) override {
    {
      std::lock_guard lock(box_.mutex);
      box_.textMode = !graphics;
    }
    if (log_ != nullptr) std::fflush(log_);
    Wake();
  }

 private:
  Mailbox& box_;
  std::FILE* log_;
  Steady::time_point start_;
  FrameCopy last_;
  bool have_ = false;
};

// The text screen for the window, when there is no terminal to write it to.
class MailboxTextSink final : public TextSink {
 public:
  explicit MailboxTextSink(Mailbox& box) : box_(box) {}
  void OnConsole(ConsoleOp, uint8_t, uint8_t) override { Post(); }
  void OnExit(int) override { Post(); }

 private:
  void Post() {
    {
      std::lock_guard lock(box_.mutex);
      box_.text = model::TheTextScreen;
      box_.textFresh = true;
    }
    Wake();
  }
  Mailbox& box_;
};

// The window and what it shows.
class Presenter {
 public:
  explicit Presenter(const WindowOptions& options) : options_(options) {}
  ~Presenter() { Close(); }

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
  Uint32 WindowId() const { return window_ != nullptr ? SDL_GetWindowID(window_) : 0; }

  void ShowFrame(const FrameCopy& state) {
    shownArgb_.resize(kFrameBytes);
    PresentFrame(state.View(), shownArgb_.data());
    shownW_ = 320;
    shownH_ = 200;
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
    }
    shownW_ = w;
    shownH_ = h;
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
    Draw();
  }

  // What is on screen, at the size it is shown, without the borders.
  void Screenshot() {
    if (shownArgb_.empty()) return;
    sdl::Rect r = Placement();
    std::vector<uint32_t> scaled;
    sdl::ScaleNearest(shownArgb_.data(), shownW_, shownH_, scaled, r.w, r.h);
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
    return sdl::FitPicture(w, h, options_.integerScaling);
  }

  const WindowOptions& options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frameTexture_ = nullptr;
  SDL_Texture* textTexture_ = nullptr;
  SDL_Texture* current_ = nullptr;
  std::vector<uint32_t> shownArgb_;
  int shownW_ = 0, shownH_ = 0;
};

// The terminal's size, for the text mode the information screen comes back to.
void TerminalSize(MachineConfig& config) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return;
  config.textColumns = uint8_t(std::min<int>(ws.ws_col, 255));
  config.textRows = uint8_t(std::min<int>(ws.ws_row, 255));
}

struct SignalHandlers {
  struct sigaction oldInt{}, oldTerm{}, oldHup{};
  SignalHandlers() {
    g_endSignal = 0;
    struct sigaction sa{};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnInterrupt;
    sigaction(SIGINT, &sa, &oldInt);
    sa.sa_handler = OnEnd;
    sigaction(SIGTERM, &sa, &oldTerm);
    sigaction(SIGHUP, &sa, &oldHup);
  }
  ~SignalHandlers() {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGHUP, &oldHup, nullptr);
  }
};

// The VGA cursor blinks at a sixteenth of the refresh rate.
constexpr double kCursorHalfPeriodMs = 8 * 1000.0 / kRetraceHz;

}  // namespace

std::optional<int> RunWindow(const IntroOptions& intro, const WindowOptions& options, std::string* why) {
  if (!sdl::InitVideo(why)) return std::nullopt;
  if (g_wakeEvent == 0) g_wakeEvent = SDL_RegisterEvents(1);
  SDL_StopTextInput();  // keys are read by their place on the keyboard, no input method

  std::FILE* log = nullptr;
  if (!options.frameLog.empty()) {
    log = std::fopen(options.frameLog.c_str(), "w");
    if (log == nullptr) {
      std::fprintf(stderr, "yexintro: cannot write '%s': %s\n", options.frameLog.c_str(), std::strerror(errno));
      return 1;
    }
  }

  Presenter presenter(options);
  if (!presenter.Open(why)) {
    presenter.Close();
    if (log != nullptr) std::fclose(log);
    return std::nullopt;
  }

  // Started from a terminal, the terminal is the text mode the intro
  // returns to; otherwise the window shows the text screen.
  bool terminal = isatty(STDOUT_FILENO) != 0;
  MachineConfig config = ConfigFor(intro);
  if (terminal) TerminalSize(config);

  Mailbox box;
  Machine machine(MakeRealClock(), config);
  MailboxFrameSink frames(box, log);
  machine.AddFrameSink(&frames);
  AnsiTextWriter ansi(stdout, ColorModeFromEnvironment());
  MailboxTextSink textSink(box);
  if (terminal) {
    machine.AddTextSink(&ansi);
  } else {
    machine.AddTextSink(&textSink);
  }

  SignalHandlers signals;
  std::thread introThread([&] {
    int code = 1;
    std::string failure;
    try {
      code = machine.Run();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    {
      std::lock_guard lock(box.mutex);
      box.finished = true;
      box.code = code;
      box.failure = failure;
    }
    Wake();
  });

  bool closeAsked = false;   // the window's close button acted as Ctrl-Break
  bool textShown = false;    // the window shows the text screen
  bool done = false;
  model::TextScreen text;
  bool cursorOn = true;
  Steady::time_point blinkStart = Steady::now(), blinkAt = blinkStart;
  FrameCopy frame;

  auto handle = [&](const SDL_Event& ev, bool finished) {
    if (ev.type == g_wakeEvent) {
      g_wakePending = false;
      return;
    }
    switch (ev.type) {
      case SDL_QUIT:
        if (finished) {
          done = true;
        } else if (!closeAsked) {
          closeAsked = true;
          machine.PostBreak();
        }
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
          presenter.Draw();
        }
        break;
      case SDL_KEYDOWN: {
        sdl::KeyResult key = sdl::TranslateKey(ev.key.keysym.scancode, ev.key.keysym.mod);
        switch (key.action) {
          // Once the intro has ended, a new key press (not the repeat of
          // the one held down) closes the text screen.
          case sdl::KeyAction::Keystroke:
            if (!finished) machine.PostKey(key.keystroke);
            else if (!ev.key.repeat) done = true;
            break;
          case sdl::KeyAction::Break:
            if (!finished) machine.PostBreak();
            else if (!ev.key.repeat) done = true;
            break;
          case sdl::KeyAction::ToggleFullscreen:
            if (!ev.key.repeat) presenter.ToggleFullscreen();
            break;
          case sdl::KeyAction::Screenshot:
            if (!ev.key.repeat) presenter.Screenshot();
            break;
          case sdl::KeyAction::None:
            break;
        }
        break;
      }
      default:
        break;
    }
  };

  int code = 0;
  std::string failure;
  bool finished = false;
  while (!done) {
    int timeout = 50;
    if (textShown) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(blinkAt - Steady::now()).count();
      timeout = int(std::clamp<long long>(left, 1, 50));
    }
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, timeout)) {
      handle(ev, finished);
      while (SDL_PollEvent(&ev)) handle(ev, finished);
    }
    if (g_endSignal != 0) break;

    bool frameFresh = false, textMode = false, textFresh = false;
    {
      std::lock_guard lock(box.mutex);
      if (box.frameFresh) {
        frame = box.frame;
        box.frameFresh = false;
        frameFresh = true;
      }
      textMode = box.textMode;
      if (box.textFresh) {
        text = box.text;
        box.textFresh = false;
        textFresh = true;
      }
      if (box.finished) {
        finished = true;
        code = box.code;
        failure = box.failure;
      }
    }

    if (frameFresh && !textMode && presenter.IsOpen()) presenter.ShowFrame(frame);
    if (textMode && presenter.IsOpen()) {
      if (terminal) {
        // The information screen is the terminal's; the last frame (black)
        // has been shown, and keys typed from now on are the shell's.
        if (frameFresh) presenter.ShowFrame(frame);
        presenter.Close();
      } else {
        // The cursor blinks on its own clock, whatever is written.
        auto now = Steady::now();
        if (!textShown) blinkStart = now;
        double ms = std::chrono::duration<double, std::milli>(now - blinkStart).count();
        long phase = long(ms / kCursorHalfPeriodMs);
        blinkAt = blinkStart + std::chrono::microseconds(int64_t((phase + 1) * kCursorHalfPeriodMs * 1000));
        bool cursor = phase % 2 == 0;
        if ((textFresh || cursor != cursorOn || !textShown) && !text.cells.empty()) {
          presenter.ShowText(text, cursor);
          cursorOn = cursor;
        }
        textShown = true;
      }
    }
    if (finished) {
      // In the window, the text stays until a key or the close button,
      // unless the close button already ended the run.
      if (terminal || closeAsked || !presenter.IsOpen() || !failure.empty()) done = true;
    }
  }

  if (g_endSignal != 0) {
    // SIGTERM, SIGHUP: away at once, the terminal left in its own colours.
    int sig = g_endSignal;
    presenter.Close();
    if (terminal) {
      std::fputs("\x1b[0m", stdout);
      std::fflush(stdout);
    }
    if (log != nullptr) std::fclose(log);
    SDL_Quit();
    signal(sig, SIG_DFL);
    raise(sig);
    std::_Exit(128 + sig);
  }

  introThread.join();
  presenter.Close();
  if (log != nullptr) std::fclose(log);
  SDL_Quit();
  if (!failure.empty()) {
    std::fprintf(stderr, "yexintro: %s\n", failure.c_str());
    return 1;
  }
  return code;
}

}  // namespace yex

#endif
