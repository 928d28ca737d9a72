#include "front/terminal/terminal_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "render/ansi_text.h"
#include "pc/frame.h"
#include "pc/machine.h"
#include "front/terminal/halfblock.h"
#include "front/terminal/keys.h"
#include "front/terminal/tty.h"

namespace yex {

void AddTerminalOptions(CLI::App& app, TerminalOptions& options) {
  app.add_flag("--terminal", options.force, "Show the intro in this terminal, even where a window could open");
  app.add_option("--terminal-fps", options.maxFps,
                 "At most this many frames a second in the terminal (default 35: every second retrace)")
      ->check(CLI::Range(1.0, 1000.0));
}

bool TerminalAvailable() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

FramePacer::FramePacer(double maxFps) {
  // A hair of slack, so that 35 a second means every second retrace
  // (35.04 a second) and not every third.
  interval_ = std::max(1, int(std::ceil(kRetraceHz / maxFps - 0.01)));
}

bool FramePacer::Due(uint64_t k) {
  if (started_ && k < last_ + uint64_t(interval_)) return false;
  started_ = true;
  last_ = k;
  return true;
}

namespace {

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

sigset_t HandledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kHandledSignals) sigaddset(&set, s);
  return set;
}

// A pipe whose ends do not block and are not inherited by child processes.
void MakePipe(int fds[2]) {
  if (pipe(fds) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  for (int i = 0; i < 2; ++i) {
    fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    fcntl(fds[i], F_SETFD, FD_CLOEXEC);
  }
}

// The next signal that came through the signal pipe, if one is waiting.
bool ReadSignal(int fd, int* sig) {
  uint8_t byte;
  if (read(fd, &byte, 1) != 1) return false;
  *sig = byte;
  return true;
}

// Gives the terminal back and lets a terminating signal end the program as
// it would have without us.
[[noreturn]] void DieOf(int sig) {
  term::RestoreTerminal();
  std::signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
  _exit(128 + sig);
}

// The terminal's side of a run: frames from the intro's thread, drawn and
// written on a thread of its own so that a slow link drops frames instead of
// slowing the intro; keys read one at a time until the first; the signals
// that resize, suspend, resume, break or end.
class TerminalSession final : public FrameSink {
 public:
  TerminalSession(Machine& machine, const TerminalOptions& options, int signalFd)
      : machine_(machine),
        pacer_(options.maxFps),
        signalFd_(signalFd),
        renderer_(ColorModeFromEnvironment() == ColorMode::TrueColor ? term::Palette::TrueColor
                                                                     : term::Palette::Cube256) {
    MakePipe(wake_);
    int columns, rows;
    term::TerminalSize(&columns, &rows);
    renderer_.Resize(columns, rows);
  }
  ~TerminalSession() override {
    Stop();
    close(wake_[0]);
    close(wake_[1]);
  }

  void Start() { thread_ = std::thread([this] { Loop(); }); }

  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(state_);
      stop_ = true;
    }
    Wake();
    thread_.join();
  }

  std::mutex& output() { return output_; }

  // A failure on the terminal's thread, handed on to the intro's.
  void RethrowFailure() {
    std::exception_ptr failure;
    {
      std::lock_guard lock(state_);
      failure.swap(failure_);
    }
    if (failure) std::rethrow_exception(failure);
  }

  void OnRetrace(uint64_t k, const FrameView& frame) override {
    RethrowFailure();
    if (!pacer_.Due(k)) return;
    {
      std::lock_guard lock(state_);
      pending_->Take(frame);
      framePending_ = true;
    }
    Wake();
  }

  void OnModeChange(bool graphics) override {
    RethrowFailure();
    {
      std::lock_guard lock(state_);
      graphics_ = graphics;
      framePending_ = false;
    }
    std::lock_guard out(output_);
    if (graphics) {
      if (!suspended_) term::EnterGraphicsScreen();
      renderer_.Invalidate();
    } else {
      term::LeaveGraphicsScreen();
    }
  }

 private:
  void Wake() {
    char b = 1;
    (void)!write(wake_[1], &b, 1);
  }

  void Loop() {
    try {
      Serve();
    } catch (...) {
      {
        std::lock_guard out(output_);
        term::RestoreTerminal();
      }
      std::lock_guard lock(state_);
      failure_ = std::current_exception();
    }
  }

  void Serve() {
    for (;;) {
      pollfd fds[3] = {{signalFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
      nfds_t count = readKeys_ ? 3 : 2;
      // The rest of an escape sequence comes at once; a lone Escape does not.
      auto now = std::chrono::steady_clock::now();
      int timeout = -1;
      if (decoder_.Pending()) {
        timeout = int(std::max<int64_t>(
            0, std::chrono::ceil<std::chrono::milliseconds>(escapeDeadline_ - now).count()));
      }
      // A shell that resumes us may set the modes it saved after we set
      // ours: watch closely for a second after a resume, loosely while keys
      // are still wanted.
      bool settling = std::chrono::steady_clock::now() < settleUntil_;
      if (settling || readKeys_) {
        term::KeepRawMode();
        int every = settling ? 50 : 500;
        timeout = timeout < 0 ? every : std::min(timeout, every);
      }
      int ready = poll(fds, count, timeout);
      if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
      if (ready > 0 && (fds[0].revents & POLLIN)) HandleSignal();
      if (ready > 0 && (fds[1].revents & POLLIN)) {
        char drain[64];
        while (read(wake_[0], drain, sizeof drain) > 0) {
        }
      }
      if (ready > 0 && readKeys_ && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) ReadKeyByte();
      // Frames wake the poll more often than the wait lasts: the wait is
      // over by the clock, not by a poll that timed out.
      if (decoder_.Pending() && std::chrono::steady_clock::now() >= escapeDeadline_) Post(decoder_.Timeout());
      {
        std::lock_guard lock(state_);
        if (stop_) return;
        if (!graphics_ || !framePending_) continue;
        current_.swap(pending_);
        framePending_ = false;
      }
      Draw();
    }
  }

  // One byte, and no more than the key needs: what is typed after the first
  // key stays in the terminal for the shell.
  void ReadKeyByte() {
    uint8_t byte;
    ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) {
      escapeDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
      Post(decoder_.Feed(byte));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      readKeys_ = false;  // no more keys will come
    }
  }

  void Post(std::optional<uint16_t> keystroke) {
    if (!keystroke || !readKeys_) return;
    machine_.PostKey(*keystroke);
    readKeys_ = false;
  }

  void Draw() {
    std::lock_guard out(output_);
    if (suspended_) return;
    {
      std::lock_guard lock(state_);
      if (!graphics_) return;
    }
    FrameView view = current_->View();
    frame_.clear();
    // Terminals that know synchronized output show the frame whole.
    frame_ += "\x1b[?2026h";
    size_t empty = frame_.size();
    renderer_.Render(view, frame_);
    if (frame_.size() == empty) return;
    frame_ += "\x1b[?2026l";
    term::WriteAll(frame_.data(), frame_.size());
  }

  void Redraw() {
    int columns, rows;
    term::TerminalSize(&columns, &rows);
    std::lock_guard out(output_);
    renderer_.Resize(columns, rows);
    renderer_.Invalidate();
  }

  void HandleSignal() {
    int sig;
    while (ReadSignal(signalFd_, &sig)) {
      switch (sig) {
        case SIGWINCH:
          Redraw();
          ForceFrame();
          break;
        case SIGINT:
          // Ctrl-C is the PC's Ctrl-Break.
          machine_.PostBreak();
          readKeys_ = false;
          break;
        case SIGTSTP:
          Suspend();
          break;
        case SIGCONT:
          // Stopped and continued from outside: take the terminal again.
          Reenter();
          ForceFrame();
          break;
        default: {  // SIGTERM, SIGHUP, SIGQUIT
          std::lock_guard out(output_);
          DieOf(sig);
        }
      }
    }
  }

  // Draw the frame we have again, even without a new one.
  void ForceFrame() {
    std::lock_guard lock(state_);
    if (!framePending_) {
      *pending_ = *current_;
      framePending_ = true;
    }
  }

  void Suspend() {
    {
      std::lock_guard out(output_);
      suspended_ = true;
      term::RestoreTerminal();
    }
    raise(SIGSTOP);
    // Stopped until the shell's `fg` (or anyone's SIGCONT) continues us; the
    // continue leaves SIGCONT waiting, and only then is the terminal ours.
    for (;;) {
      pollfd p{signalFd_, POLLIN, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
      bool continued = false;
      int sig;
      while (ReadSignal(signalFd_, &sig)) {
        if (sig == SIGCONT) continued = true;
        if (sig == SIGINT) machine_.PostBreak();
        if (sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT) DieOf(sig);
      }
      if (continued) break;
    }
    Reenter();
    ForceFrame();
  }

  void Reenter() {
    bool graphics;
    {
      std::lock_guard lock(state_);
      graphics = graphics_;
    }
    {
      std::lock_guard out(output_);
      term::EnterRawMode();
      if (graphics) term::EnterGraphicsScreen();
      suspended_ = false;
    }
    settleUntil_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    Redraw();
  }

  Machine& machine_;
  FramePacer pacer_;  // the intro's thread only
  int signalFd_;
  int wake_[2] = {-1, -1};
  std::thread thread_;

  std::mutex state_;  // guards what follows, to the next blank line
  bool stop_ = false;
  bool graphics_ = false;
  bool framePending_ = false;
  std::unique_ptr<FrameCopy> pending_ = std::make_unique<FrameCopy>();
  std::exception_ptr failure_;

  std::mutex output_;  // whoever writes to the terminal; guards the renderer
  term::HalfBlockRenderer renderer_;
  bool suspended_ = false;
  std::string frame_;

  // The terminal's thread only.
  std::unique_ptr<FrameCopy> current_ = std::make_unique<FrameCopy>();
  term::KeyDecoder decoder_;
  bool readKeys_ = true;
  std::chrono::steady_clock::time_point settleUntil_{};
  std::chrono::steady_clock::time_point escapeDeadline_{};
};

// The console's writes under the terminal's output lock, so that they never
// interleave with a restore.
class LockedTextSink final : public TextSink {
 public:
  LockedTextSink(TextSink& inner, std::mutex& mutex) : inner_(inner), mutex_(mutex) {}
  void OnTextMode(uint8_t columns, uint8_t rows) override {
    std::lock_guard lock(mutex_);
    inner_.OnTextMode(columns, rows);
  }
  void OnConsole(ConsoleOp op, uint8_t ch, uint8_t attribute) override {
    std::lock_guard lock(mutex_);
    inner_.OnConsole(op, ch, attribute);
  }
  void OnExit(int code) override {
    std::lock_guard lock(mutex_);
    inner_.OnExit(code);
  }

 private:
  TextSink& inner_;
  std::mutex& mutex_;
};

// Everything RunTerminal changes in the process, undone in reverse order
// however it ends.
//
// The handled signals are blocked in every thread and taken by one thread
// of their own with sigwait, which passes each on as a byte through a pipe:
// the terminal's thread polls that pipe with its other inputs, and no
// thread is ever interrupted by a handler.
class TerminalScope {
 public:
  TerminalScope() {
    MakePipe(pipe_);
    sigset_t set = HandledSet();
    pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
    try {
      waiter_ = std::thread([this, set] {
        for (;;) {
          int sig = 0;
          if (sigwait(&set, &sig) != 0) continue;
          uint8_t byte = uint8_t(sig);
          (void)!write(pipe_[1], &byte, 1);
          if (stopping_.load()) return;
        }
      });
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
      close(pipe_[0]);
      close(pipe_[1]);
      throw;
    }
    term::InstallFatalSignalHandlers();
    term::EnterRawMode();
  }
  ~TerminalScope() {
    term::RestoreTerminal();
    // SIGCONT does nothing to a running process: it only wakes the waiter,
    // which passes on what it took and then sees that it is to stop.
    stopping_.store(true);
    pthread_kill(waiter_.native_handle(), SIGCONT);
    waiter_.join();
    // A signal that came after the session stopped still counts: an end is
    // an end; the rest no longer matter.
    int sig;
    while (ReadSignal(pipe_[0], &sig)) {
      if (sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT) DieOf(sig);
    }
    close(pipe_[0]);
    close(pipe_[1]);
    term::RemoveFatalSignalHandlers();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }
  int signalFd() const { return pipe_[0]; }

 private:
  sigset_t previousMask_{};
  int pipe_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::thread waiter_;
};

}  // namespace

int RunTerminal(const IntroOptions& intro, const TerminalOptions& terminal) {
  if (!term::SaveTerminal(STDIN_FILENO, STDOUT_FILENO)) {
    std::fprintf(stderr, "yexintro: cannot read the terminal's modes: %s\n", std::strerror(errno));
    return 2;
  }
  int columns, rows;
  term::TerminalSize(&columns, &rows);
  MachineConfig config = ConfigFor(intro);
  config.textColumns = uint8_t(std::clamp(columns, 1, 255));
  config.textRows = uint8_t(std::clamp(rows, 1, 255));
  Machine machine(MakeRealClock(), config);
  // The runtime's own report would vanish with the alternate screen; it is
  // written once the terminal is back.
  machine.captureStdout = true;

  int code;
  {
    TerminalScope scope;
    TerminalSession session(machine, terminal, scope.signalFd());
    AnsiTextWriter text(stdout, ColorModeFromEnvironment());
    LockedTextSink lockedText(text, session.output());
    machine.AddFrameSink(&session);
    machine.AddTextSink(&lockedText);
    session.Start();
    code = machine.Run();
    session.Stop();
    std::fflush(stdout);
    session.RethrowFailure();
  }
  if (!machine.StdoutCapture().empty()) {
    std::fputs(machine.StdoutCapture().c_str(), stdout);
    std::fflush(stdout);
  }
  return code;
}

}  // namespace yex
