#include "front/door/detail/session.h"

#if defined(_WIN32)
#include <stdlib.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "front/door/detail/keys.h"
#include "front/door/pacer.h"
#include "front/door/screen.h"
#include "front/door/detail/telnet.h"
#include "front/door/text.h"
#include "pc/frame.h"
#include "pc/latest_frame.h"
#include "pc/machine.h"

namespace yex::door {

namespace {

// Raised on the intro's thread once the caller is gone or the session is
// stopped: it unwinds the intro at its next frame or character.
struct SessionEnds {};

constexpr uint16_t kEnter = 0x1C0D;
// Every second retrace at most: 35 frames a second, as the terminal shows.
constexpr uint64_t kRetracesPerFrame = 2;
// The rest of an escape sequence comes with it; a lone Escape does not.
constexpr double kEscapeSeconds = 0.1;
// The caller's bytes are read at most this fast, in chunks of this many:
// a flood costs the door little and holds nothing.
constexpr double kInputBytesPerSecond = 64 * 1024;
constexpr size_t kInputChunk = 4096;
// What a socket may hold unsent before the door waits for it: a quarter of
// a second of the line, so that a line slower than its baud rate drops
// frames instead of queueing them.
constexpr double kQueueSeconds = 0.25;
constexpr size_t kUnlimitedQueue = 64 * 1024;
// A stopped session gives what is on its way and the caller's screen back
// within this long, or gives up on a caller who takes nothing.
constexpr double kStopSeconds = 2.0;
// A question whose answer says whether the terminal's colours can be set
// (OSC 4 asks for colour 1), then one every terminal answers (DA), so that
// the second answer says the first will not come.
constexpr char kProbe[] = "\x1b]4;1;?\x1b\\\x1b[c";
// SyncTERM's answer to DA begins so ("CTerm"); it takes OSC 4 without
// answering the question, and has iCE mode for bright backgrounds.
constexpr char kCtermAttributes[] = "=67;84;101;114;109";

// The information screen is the user's, in iCE colours: what the terminal
// is needs asking even when the palette does not.
bool IceScreen(const MachineConfig& config) { return config.infoScreen != nullptr && config.infoScreen[2] != 0; }

class Session final : public FrameSink, public TextSink {
 public:
  Session(Machine& machine, Line& line, const SessionSetup& setup, LineWait& wait)
      : machine_(machine),
        clock_(machine.clock()),
        wait_(wait),
        line_(line),
        setup_(setup),
        text_(setup.utf8),
        pacer_(setup.baud),
        keys_(setup.utf8) {
    MakeWakePair(wake_);
  }
  ~Session() override {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
      abandon_ = true;
    }
    ready_.notify_all();
    Wake();
    wait_.IntroAway();
    if (thread_.joinable()) thread_.join();
    CloseWakePair(wake_);
  }

  void Start() {
    startTick_ = clock_.Now();
    wait_.IntroAway();  // until the terminal has answered
    thread_ = std::thread([this] {
      Serve();
      wait_.LineDone();
    });
  }

  // Until the door has asked the terminal what it needs to know; false
  // when the caller went meanwhile.
  bool WaitReady() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return ready_flag_ || ending_.load(); });
    return !ending_.load();
  }

  // The intro has ended: what is left to send goes out, then the session ends.
  void Finish(const std::string& report) {
    {
      std::lock_guard lock(mutex_);
      if (graphics_) {
        graphics_ = false;
        leavePending_ = true;
        frames_.Drop();
      }
      text_.Plain(report, textOut_);
      text_.Finish(textOut_);
      finished_ = true;
    }
    ready_.notify_all();
    Wake();
    wait_.IntroAway();  // for good: the line has what it needs
  }

  SessionReport Join(int code) {
    if (thread_.joinable()) thread_.join();
    report_.callerGone = gone_.load();
    report_.exitCode = report_.callerGone ? 1 : code;
    return report_;
  }

  // --- the intro's thread ---------------------------------------------
  void OnRetrace(uint64_t k, const FrameView& frame) override {
    if (ending_.load()) throw SessionEnds{};
    frames_.OnRetrace(k, frame);
  }

  void OnModeChange(bool graphics) override {
    if (ending_.load()) throw SessionEnds{};
    frames_.OnModeChange(graphics);
    {
      std::lock_guard lock(mutex_);
      graphics_ = graphics;
      if (graphics) {
        enterPending_ = true;
      } else {
        leavePending_ = true;
      }
    }
    Wake();
  }

  void OnConsole(ConsoleOp op, uint8_t ch, uint8_t attribute) override {
    if (ending_.load()) throw SessionEnds{};
    {
      std::lock_guard lock(mutex_);
      text_.Console(op, ch, attribute, textOut_);
    }
    Wake();
  }

 private:
  void Wake() { WakeUp(wake_[1]); }
  // Seconds on the Machine's clock since the session began.
  double Now() const { return double(clock_.Now() - startTick_) / double(kTicksPerSecond); }
  uint64_t TickAt(double seconds) const {
    return startTick_ + uint64_t(std::max(0.0, seconds) * double(kTicksPerSecond));
  }

  // --- the line's thread ----------------------------------------------
  void Serve();
  void Begin();
  bool Poll(double now);
  void RefillInput(double now);
  void ReadInput();
  void InputEnded();
  void Handle(const Input& input);
  void Flush();
  void Stuck(bool stuck);
  void Produce(double now);
  double Timeout(double now);
  void MarkReady();
  void Gone();
  void Stop();
  void AwaitIntro();
  void QueueRaw(const std::string& bytes) { wire_ += bytes; }
  void QueueData(const std::string& bytes) {
    if (telnetOn_) {
      AppendTelnetData(bytes, wire_);
    } else if (setup_.telnet == TelnetChoice::Auto) {
      // A peer that may yet turn out to speak telnet would take 0xFF for
      // a command: it goes as the blank it shows in code page 437.
      for (char c : bytes) wire_ += uint8_t(c) == telnet::kIac ? ' ' : c;
    } else {
      wire_ += bytes;
    }
  }

  Machine& machine_;
  Clock& clock_;  // the Machine's: the session's time is the intro's
  LineWait& wait_;
  Line& line_;
  const SessionSetup setup_;
  uint64_t startTick_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<bool> gone_{false};
  std::atomic<bool> ending_{false};  // gone or stopped: the intro unwinds

  // The newest frame, every second retrace, one that changed the screen.
  LatestFrameSink frames_{[this] { Wake(); }, FramePacer::Every(int(kRetracesPerFrame))};

  std::mutex mutex_;  // guards what follows, to the next blank line
  std::condition_variable ready_;
  bool ready_flag_ = false;
  bool graphics_ = false;
  bool enterPending_ = false, leavePending_ = false;
  bool finished_ = false;  // the intro has ended
  bool abandon_ = false;   // the session is torn down: stop at once
  TextWriter text_;
  std::string textOut_;

  // The line's thread only.
  LinePacer pacer_;
  TelnetReader telnet_;
  bool telnetOn_ = setup_.telnet == TelnetChoice::On;  // the door speaks telnet now
  KeyReader keys_;
  std::unique_ptr<DoorScreen> screen_;
  std::unique_ptr<FrameCopy> current_ = std::make_unique<FrameCopy>();
  bool haveFrame_ = false, complete_ = true, inGraphics_ = false;
  std::string wire_;  // bytes for the line, telnet and all
  std::string data_, reply_;
  double inputTokens_ = double(kInputChunk);
  double inputAt_ = 0;
  double escapeAt_ = -1;    // when a lone Escape counts as a key
  double probeUntil_ = -1;  // the terminal's answers are awaited until then
  bool paletteAnswered_ = false, keyPosted_ = false, reading_ = true, inputEnded_ = false;
  BrightBackgrounds brights_ = BrightBackgrounds::Dark;  // what the terminal's answers say it takes
  double stuckSince_ = -1;                               // output has been stuck since then
  bool stopping_ = false;
  bool introDone_ = false;  // the intro has ended
  double pauseUntil_ = -1;  // once the screen is out: the caller has until then to read it
  bool pauseOver_ = false;  // a key ended the pause
  double stopUntil_ = -1;   // a stopped session's last bytes go until then
  SessionReport report_;
};

void Session::MarkReady() {
  probeUntil_ = -1;
  Colours colours = setup_.utf8 ? Colours::TrueColour
                    : (setup_.palette == PaletteChoice::On ||
                       (setup_.palette == PaletteChoice::Auto && paletteAnswered_))
                        ? Colours::Palette
                        : Colours::Bbs16;
  report_.paletteSet = colours == Colours::Palette;
  screen_ = std::make_unique<DoorScreen>(colours);
  wait_.IntroBack();  // before the intro can see that it may start
  {
    std::lock_guard lock(mutex_);
    if (!setup_.utf8) text_.SetBrightBackgrounds(brights_);
    ready_flag_ = true;
  }
  ready_.notify_all();
}

void Session::Begin() {
  if (telnetOn_) QueueRaw(telnet_.Greeting());
  if (!setup_.utf8 && (setup_.palette == PaletteChoice::Auto || IceScreen(machine_.config()))) {
    QueueData(kProbe);
    probeUntil_ = Now() + setup_.probeSeconds;
  } else {
    MarkReady();
  }
}

void Session::Serve() {
  Begin();
  for (;;) {
    const double now = Now();
    if (probeUntil_ >= 0 && now >= probeUntil_) MarkReady();
    if (escapeAt_ >= 0 && now >= escapeAt_) {
      escapeAt_ = -1;
      Handle(keys_.Timeout());
    }
    if (!keyPosted_ && now >= setup_.idleSeconds) {
      report_.idledOut = true;
      Handle(Input{Input::Key, kEnter, {}});
    }
    Flush();
    if (gone_.load()) break;
    if (stopping_) {
      if (wire_.empty() || now >= stopUntil_) break;
      if (!Poll(now)) break;
      continue;
    }
    Produce(now);
    Flush();
    if (gone_.load()) break;
    bool sent;
    {
      std::lock_guard lock(mutex_);
      if (abandon_) break;
      introDone_ = finished_;
      sent = finished_ && textOut_.empty() && !leavePending_ && wire_.empty();
    }
    if (sent) {
      // The information screen is out: it stays for the caller to read
      // until a key, or the pause's end; the board draws over it then.
      if (pauseUntil_ < 0) pauseUntil_ = now + setup_.pauseSeconds;
      if (now >= pauseUntil_ || pauseOver_ || inputEnded_) break;
    }
    // Nothing wants keys now unless the pause will; a hang-up is still seen.
    if (introDone_ && setup_.pauseSeconds <= 0) reading_ = false;
    if (!Poll(now)) break;
  }
  if (ending_.load()) AwaitIntro();
}

double Session::Timeout(double now) {
  double wait = 1.0;
  auto sooner = [&](double at) {
    if (at >= 0) wait = std::min(wait, std::max(0.0, at - now));
  };
  sooner(probeUntil_);
  sooner(escapeAt_);
  sooner(stopUntil_);
  if (!keyPosted_) sooner(setup_.idleSeconds);
  sooner(pauseUntil_);
  if (inputTokens_ < double(kInputChunk)) sooner(now + (double(kInputChunk) - inputTokens_) / kInputBytesPerSecond);
  bool work;
  {
    std::lock_guard lock(mutex_);
    work = !textOut_.empty() || leavePending_ || enterPending_ || frames_.pending() ||
           (inGraphics_ && haveFrame_ && !complete_);
  }
  if (work && wire_.empty()) sooner(now + std::max(pacer_.Wait(now), line_.Unsent() > 0 ? 0.005 : 0.0));
  return wait;
}

// Waits for the line, the intro or a deadline; false when the line has
// gone.
bool Session::Poll(double now) {
  RefillInput(now);
  const bool wantInput = reading_ && !inputEnded_ && inputTokens_ >= double(kInputChunk) / 4;
  // The end of a socket's input is read as such; a hang-up shows as an
  // error or a failed write.
  short inEvents = short(wantInput ? POLLIN : 0);
  short outEvents = short(wire_.empty() ? 0 : POLLOUT);
  pollfd fds[4] = {WaitEntry(wake_[0], POLLIN),
                   WaitEntry(line_.readFd(), inEvents),
                   WaitEntry(line_.writeFd(), outEvents),
                   {}};
  nfds_t count = 3;
  if (line_.writeFd() == line_.readFd()) {
    fds[1].events = short(fds[1].events | outEvents);
    count = 2;
  }
  const nfds_t lineFds = count;
  const bool watchStop = setup_.stopFd >= 0 && !stopping_;
  if (watchStop) fds[count++] = WaitEntry(setup_.stopFd, POLLIN);
  int ready = wait_.Wait(clock_, fds, count, TickAt(now + Timeout(now)));
  if (ready < 0) {
    if (errno == EINTR) return true;
    Gone();
    return false;
  }
  if (fds[0].revents & POLLIN) DrainWake(wake_[0]);
  for (nfds_t i = 1; i < lineFds; ++i) {
    if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      Gone();
      return false;
    }
  }
  if (watchStop && fds[lineFds].revents) Stop();
  if (fds[1].revents & POLLIN) ReadInput();
  return !gone_.load();
}

// The read tokens come back with time, whether or not the caller sends:
// the line is not watched for input while they are short.
void Session::RefillInput(double now) {
  inputTokens_ = std::min(double(kInputChunk) * 4, inputTokens_ + (now - inputAt_) * kInputBytesPerSecond);
  inputAt_ = now;
}

void Session::ReadInput() {
  const double now = Now();
  RefillInput(now);
  uint8_t buffer[kInputChunk];
  size_t room = std::min(sizeof buffer, size_t(std::max(0.0, inputTokens_)));
  if (room == 0) return;
  long n = line_.Read(buffer, room);
  if (n == Line::kInputEnded) {
    InputEnded();
    return;
  }
  if (n < 0) {
    Gone();
    return;
  }
  if (n == 0) return;
  inputTokens_ -= double(n);
  report_.bytesRead += uint64_t(n);
  report_.largestInputChunk = std::max(report_.largestInputChunk, size_t(n));
  data_.clear();
  if (setup_.telnet != TelnetChoice::Off) {
    // Even before the caller is known to speak telnet, its commands are
    // taken out: they are never keys, nor shown.
    telnet_.Feed(buffer, size_t(n), data_, reply_);
    if (!telnetOn_ && telnet_.heard()) {
      telnetOn_ = true;
      QueueRaw(reply_);
      QueueRaw(telnet_.Greeting());
    } else if (telnetOn_) {
      QueueRaw(reply_);
    }
    reply_.clear();
  } else {
    data_.assign(reinterpret_cast<const char*>(buffer), size_t(n));
  }
  for (char c : data_) Handle(keys_.Feed(uint8_t(c)));
  escapeAt_ = keys_.Pending() ? now + kEscapeSeconds : -1;
}

// The caller sends no more but may still read: a lone Escape is a key
// now, and with no key yet none can come, so the intro goes on to its end
// as for a caller who idled.
void Session::InputEnded() {
  inputEnded_ = true;
  escapeAt_ = -1;
  if (keys_.Pending()) Handle(keys_.Timeout());
  if (!keyPosted_) Handle(Input{Input::Key, kEnter, {}});
}

void Session::Handle(const Input& input) {
  if (stopping_) return;
  if (introDone_) {
    // A key once the screen is out ends the pause; one before it (typed
    // ahead in the fade) does not.
    if ((input.kind == Input::Key || input.kind == Input::Break) && pauseUntil_ >= 0) pauseOver_ = true;
    return;
  }
  switch (input.kind) {
    case Input::None: break;
    case Input::Key:
      // The first key ends the effect; the intro reads no more.
      if (keyPosted_) break;
      keyPosted_ = true;
      report_.keySeconds = Now();
      machine_.PostKey(input.keystroke);
      break;
    case Input::Break:
      keyPosted_ = true;
      if (report_.keySeconds < 0) report_.keySeconds = Now();
      machine_.PostBreak();
      break;
    case Input::PaletteReply:
      paletteAnswered_ = true;
      brights_ = BrightBackgrounds::Aixterm;  // xterm's way of answering, and of bright colours
      break;
    case Input::DeviceReply:
      if (input.text.rfind(kCtermAttributes, 0) == 0) {
        paletteAnswered_ = true;
        brights_ = BrightBackgrounds::IceMode;
      }
      if (probeUntil_ >= 0) MarkReady();
      break;
  }
}

void Session::Flush() {
  while (!wire_.empty()) {
    long n = line_.Write(wire_.data(), wire_.size());
    if (n < 0) {
      Gone();
      return;
    }
    if (n == 0) {
      Stuck(true);
      return;
    }
    Stuck(false);
    report_.bytesSent += uint64_t(n);
    wire_.erase(0, size_t(n));
  }
}

// The next burst: the end of the graphics, then text, or the screen toward
// the newest frame.
void Session::Produce(double now) {
  if (!wire_.empty() || probeUntil_ >= 0 || !screen_) return;
  double queueLimit = pacer_.limited() ? pacer_.bytesPerSecond() * kQueueSeconds : double(kUnlimitedQueue);
  bool full = double(line_.Unsent()) > std::max(queueLimit, double(pacer_.burst()));
  Stuck(full);
  if (full) return;
  const size_t allowance = pacer_.Allowance(now);
  if (allowance == 0) return;
  std::string chunk;
  bool newFrame = false;
  {
    std::lock_guard lock(mutex_);
    if (leavePending_) {
      if (inGraphics_) screen_->Leave(chunk);
      inGraphics_ = false;
      leavePending_ = false;
    }
    if (enterPending_) {
      screen_->Invalidate();
      inGraphics_ = true;
      haveFrame_ = false;
      enterPending_ = false;
    }
    if (!textOut_.empty()) {
      size_t take = std::min(textOut_.size(), allowance > chunk.size() ? allowance - chunk.size() : 1);
      chunk.append(textOut_, 0, take);
      textOut_.erase(0, take);
    } else if (inGraphics_ && frames_.Take(current_)) {
      newFrame = true;
    }
  }
  if (newFrame) {
    screen_->SetFrame(current_->View());
    haveFrame_ = true;
    complete_ = false;
    ++report_.framesBegun;
  }
  if (inGraphics_ && haveFrame_ && !complete_ && chunk.empty()) {
    complete_ = screen_->Send(allowance, chunk);
    report_.framesShown += complete_;
  }
  if (chunk.empty()) return;
  pacer_.Spend(chunk.size(), now);
  QueueData(chunk);
}

// Output that cannot go (the line refuses it, or the socket's queue stays
// full) for as long as the caller may idle is a caller who is gone.
void Session::Stuck(bool stuck) {
  if (!stuck) {
    stuckSince_ = -1;
    return;
  }
  if (stuckSince_ < 0) stuckSince_ = Now();
  if (Now() - stuckSince_ > setup_.idleSeconds) Gone();
}

// The caller hung up (or the line failed): the intro is stopped at its next
// frame or character, and a wait for a key is woken.
void Session::Gone() {
  if (gone_.exchange(true)) return;
  ending_.store(true);
  machine_.PostKey(kEnter);
  ready_.notify_all();
}

// Told to end (the board's signal): the intro unwinds, nothing more of it
// is sent, and what is on its way goes out whole, followed by the caller's
// own colours, the cursor and the default attributes.
void Session::Stop() {
  if (stopping_) return;
  stopping_ = true;
  report_.stopped = true;
  stopUntil_ = Now() + kStopSeconds;
  probeUntil_ = -1;
  escapeAt_ = -1;
  ending_.store(true);
  machine_.PostKey(kEnter);
  ready_.notify_all();
  std::string restore;
  if (screen_ && inGraphics_) screen_->Leave(restore);
  restore += "\x1b[0m\x1b[?25h";
  QueueData(restore);
}

// The intro unwinds within a frame; one that does not ends with the process.
void Session::AwaitIntro() {
  if (!setup_.hardExit) return;
  std::unique_lock lock(mutex_);
  if (ready_.wait_for(lock, std::chrono::seconds(1), [this] { return finished_; })) return;
  RestoreLine();
  _exit(1);
}

}  // namespace

SessionReport RunSession(Line& line, const IntroOptions& intro, const SessionSetup& setup) {
  return RunSession(line, intro, setup, MakeRealClock(), *MakePollWait());
}

SessionReport RunSession(Line& line, const IntroOptions& intro, const SessionSetup& setup, std::unique_ptr<Clock> clock,
                         LineWait& wait) {
  Machine machine(std::move(clock), ConfigFor(intro));
  // The runtime's report (out of memory) goes to the caller with the text.
  machine.captureStdout = true;
  Session session(machine, line, setup, wait);
  machine.AddFrameSink(&session);
  machine.AddTextSink(&session);
  session.Start();
  int code = 1;
  std::string report;
  if (session.WaitReady()) {
    try {
      code = machine.Run();
      report = machine.StdoutCapture();
    } catch (const SessionEnds&) {
    }
  }
  session.Finish(report);
  return session.Join(code);
}

}  // namespace yex::door
