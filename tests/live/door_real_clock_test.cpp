// Door sessions on the real clock, the caller at the other end of a socket
// pair on a thread of its own: a few of tests/unit/door_session_test.cpp's,
// which run on the session's own time, as the door runs them for a caller,
// with room for a busy machine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "door_terminal.h"
#include "front/door/detail/line.h"
#include "front/door/text.h"
#include "intro/infoscreen.h"
#include "front/door/detail/session.h"
#include "front/door/detail/telnet.h"
#include "pc/machine.h"
#include "pc/options.h"
#include "screen/info_screen.h"

namespace {

using namespace std::chrono_literals;
using yex::door::SessionReport;
using yex::door::SessionSetup;

using Clock = std::chrono::steady_clock;

// The caller's end of the line: a thread that reads all the door sends
// (unless told to stop reading), and the script's sends and hang-up.
class Caller {
 public:
  explicit Caller(int fd) : fd_(fd), start_(Clock::now()) {
    reader_ = std::thread([this] { Read(); });
  }
  ~Caller() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    reader_.join();
    close(fd_);
  }

  double Now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
  void SleepUntil(double seconds) { Sleep(std::max(0.0, seconds - Now())); }

  // All of `bytes`, unless the door is gone.
  void Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && !stop_) {
      ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        done += size_t(n);
      } else if (n < 0 && errno != EAGAIN) {
        return;
      } else {
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 20);
      }
    }
  }
  // Sends `unit` over and over until the door is gone.
  void Flood(const std::string& unit) {
    std::string block;
    while (block.size() < 16384) block += unit;
    while (!stop_ && !closed_) Send(block);
  }
  void HangUp() {
    hungUpAt_ = Now();
    closed_ = true;
    shutdown(fd_, SHUT_RDWR);
  }
  // Sends no more, and reads on (a script's end of input, a proxy's
  // half-close).
  void ShutWrite() { shutdown(fd_, SHUT_WR); }
  void StopReading() { reading_ = false; }
  bool stopped() const { return stop_; }
  void Stop() { stop_ = true; }

  std::string Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // When the first byte of `what` arrived, -1 if it did not.
  double ArrivalOf(const std::string& what) {
    std::lock_guard lock(mutex_);
    size_t at = received_.find(what);
    return at == std::string::npos ? -1 : arrivals_[at];
  }
  // The most bytes that arrived in any second between `from` and `to`.
  size_t BusiestSecond(double from, double to) {
    std::lock_guard lock(mutex_);
    size_t best = 0;
    for (double t = from; t + 1 <= to; t += 0.1) {
      size_t n = 0;
      for (double a : arrivals_) n += a >= t && a < t + 1;
      best = std::max(best, n);
    }
    return best;
  }
  double hungUpAt() const { return hungUpAt_; }

 private:
  void Read() {
    char buffer[65536];
    while (!stop_) {
      if (!reading_) {
        std::this_thread::sleep_for(10ms);
        continue;
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) {
        if (n == 0 || errno != EAGAIN) break;
        continue;
      }
      double now = Now();
      std::lock_guard lock(mutex_);
      received_.append(buffer, size_t(n));
      arrivals_.insert(arrivals_.end(), size_t(n), now);
    }
  }

  int fd_;
  Clock::time_point start_;
  std::thread reader_;
  std::atomic<bool> stop_{false}, closed_{false}, reading_{true};
  std::atomic<double> hungUpAt_{-1};
  std::mutex mutex_;
  std::string received_;
  std::vector<double> arrivals_;
};

struct SessionRun {
  SessionReport report;
  double seconds = 0;  // how long the session took
  double endedAt = 0;  // when it ended, on the caller's clock
  std::string received;
  double hungUpAt = -1;
};

yex::IntroOptions WaveIntro() {
  yex::IntroOptions intro;
  intro.effect = yex::EffectNamed("wave");
  intro.blue = 10;
  intro.seed = 1;
  return intro;
}

// Runs a session with the caller's script on a thread of its own.
SessionRun RunCaller(const SessionSetup& setup, const std::function<void(Caller&)>& script,
                     yex::IntroOptions intro = WaveIntro(), int* flagsBefore = nullptr, int* flagsAfter = nullptr) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
  if (flagsBefore != nullptr) *flagsBefore = fcntl(fds[0], F_GETFL);
  SessionRun run;
  {
    Caller caller(fds[1]);
    std::thread scripted([&] { script(caller); });
    {
      std::unique_ptr<yex::door::Line> line = yex::door::Line::FromHandle(fds[0], true);
      auto start = Clock::now();
      run.report = yex::door::RunSession(*line, intro, setup);
      run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
      run.endedAt = caller.Now();
    }
    if (flagsAfter != nullptr) *flagsAfter = fcntl(fds[0], F_GETFL);
    close(fds[0]);
    caller.Stop();
    scripted.join();
    std::this_thread::sleep_for(50ms);  // the last bytes in flight
    run.received = caller.Received();
    run.hungUpAt = caller.hungUpAt();
  }
  return run;
}

SessionSetup Telnet(double idle = 30) {
  SessionSetup s;
  s.telnet = yex::door::TelnetChoice::On;
  s.palette = yex::door::PaletteChoice::Off;
  s.idleSeconds = idle;
  return s;
}

using yextest::ShowsInfoScreen;

// --- callers, good and bad -------------------------------------------------

struct CallerCase {
  const char* name;
  std::function<void(Caller&)> script;
  double idle;
  int exitCode;
  bool idledOut;
  bool infoScreen;  // the caller is shown the information screen
  double atLeast;   // the session went on for at least this long
  double atMost;    // and ended within this
};

void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.name; }

class RealClockCallerTest : public testing::TestWithParam<CallerCase> {};

TEST_P(RealClockCallerTest, EndsOrGoesOnWithinItsLimits) {
  const CallerCase& c = GetParam();
  SessionRun run = RunCaller(Telnet(c.idle), c.script);
  EXPECT_EQ(run.report.exitCode, c.exitCode);
  EXPECT_EQ(run.report.idledOut, c.idledOut);
  EXPECT_EQ(ShowsInfoScreen(run.received), c.infoScreen);
  EXPECT_GE(run.seconds, c.atLeast);
  EXPECT_LE(run.seconds, c.atMost);
  // Nothing the caller sends is held more than a read at a time.
  EXPECT_LE(run.report.largestInputChunk, 4096u);
  // And it reads no more than 64 kB a second, and a bucket of 16 kB.
  EXPECT_LE(double(run.report.bytesRead), 65536.0 * run.seconds + 16384.0);
  if (run.hungUpAt >= 0) {
    // A hang-up ends the door at once.
    EXPECT_LT(run.endedAt - run.hungUpAt, 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Callers, RealClockCallerTest,
                         testing::Values(CallerCase{"a_key",
                                                    [](Caller& c) {
  c.SleepUntil(2);
  c.Send("x");
                                                    },
                                                    30, 0, false, true, 2, 8},
                                         CallerCase{"silence", [](Caller&) {}, 2, 0, true, true, 2, 8},
                                         CallerCase{"hang_up",
                                                    [](Caller& c) {
  c.SleepUntil(2);
  c.HangUp();
                                                    },
                                                    30, 1, false, false, 2, 3}),
    [](const testing::TestParamInfo<CallerCase>& info) { return std::string(info.param.name); });

// --- stopped, as a board's signal stops a door -------------------------------

// A session told to end gives the caller's terminal back whatever it was
// drawing: its own colours (OSC 104), the cursor, the default attributes.
struct StopCase {
  const char* name;
  yex::door::PaletteChoice palette;
  bool utf8;
  double keyAt;  // -1: no key
  double stopAt;
  int code = 1;  // the intro's own once it has ended
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class RealClockStopTest : public testing::TestWithParam<StopCase> {};

TEST_P(RealClockStopTest, GivesTheCallersTerminalBack) {
  const StopCase& c = GetParam();
  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  SessionSetup setup = Telnet();
  setup.palette = c.palette;
  setup.utf8 = c.utf8;
  setup.probeSeconds = 5;
  setup.pauseSeconds = 20;
  setup.stopFd = stop[0];
  double stoppedAt = -1;
  SessionRun run = RunCaller(setup, [&](Caller& caller) {
    if (c.keyAt >= 0) {
      caller.SleepUntil(c.keyAt);
      caller.Send("x");
    }
    caller.SleepUntil(c.stopAt);
    stoppedAt = caller.Now();
    EXPECT_EQ(write(stop[1], "T", 1), 1);
  });
  close(stop[0]);
  close(stop[1]);
  EXPECT_TRUE(run.report.stopped);
  EXPECT_EQ(run.report.exitCode, c.code);
  EXPECT_LT(run.endedAt - stoppedAt, 2.5);
  yextest::DoorTerminal t = yextest::ScreenOf(run.received, c.utf8);
  EXPECT_EQ(t.palette(), yextest::DoorTerminal::VgaPalette());
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_TRUE(t.attributesDefault());
}

INSTANTIATE_TEST_SUITE_P(Stops, RealClockStopTest,
                         testing::Values(StopCase{"in_the_picture_in_the_palette", yex::door::PaletteChoice::On, false,
                                                  -1, 2.0},
                                         StopCase{"in_the_pause_after_the_information_screen",
                                                  yex::door::PaletteChoice::On, false, 2.0, 4.0, 0}),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// --- the line's speed ------------------------------------------------------

// The time from a key to the information screen's clear on the virtual
// clock: the fade to black, which no line can shorten.
double KeyToInformationScreen(double keyAt, const yex::IntroOptions& intro = WaveIntro()) {
  struct Clear final : yex::TextSink {
    yex::Machine* machine = nullptr;
    double at = -1;
    void OnConsole(ConsoleOp op, uint8_t, uint8_t) override {
      if (op == ConsoleClear && at < 0) at = double(machine->Now()) / double(yex::kTicksPerSecond);
    }
  } clear;
  yex::Machine machine(yex::MakeVirtualClock(), yex::ConfigFor(intro));
  clear.machine = &machine;
  machine.AddTextSink(&clear);
  machine.ScheduleKey(yex::SecondsToTicks(keyAt), 0x1C0D);
  machine.Run();
  return clear.at - keyAt;
}

// On a 9,600-baud line busy with the wave-lines, a key is acted on at once:
// the fade to black starts, and the information screen follows as soon as
// the fade allows.
TEST(RealClockDoorSessionTest, AKeyIsActedOnAtOnceAt9600Baud) {
  const double fade = KeyToInformationScreen(4.0);
  ASSERT_GT(fade, 0.5);
  SessionSetup setup = Telnet();
  setup.baud = 9600;
  double keyAt = -1;
  SessionRun run;
  double clearAt = -1;
  size_t busiest = 0, busiestBefore = 0;
  run = RunCaller(setup, [&](Caller& c) {
    c.SleepUntil(4);
    keyAt = c.Now();
    c.Send("x");
    while (!c.stopped() && c.ArrivalOf("\x1b[0m\x1b[2J\x1b[H") < 0) c.Sleep(0.01);
    clearAt = c.ArrivalOf("\x1b[0m\x1b[2J\x1b[H");
    busiestBefore = c.BusiestSecond(2, keyAt);
    while (!c.stopped()) c.Sleep(0.02);
    busiest = c.BusiestSecond(0, c.Now());
  });
  ASSERT_GT(clearAt, 0);
  EXPECT_LT(clearAt - keyAt - fade, 0.2) << "key at " << keyAt << " s, information screen at " << clearAt << " s, fade "
                                         << fade << " s";
  // The line was full before the key, and never carried more than 960
  // bytes a second (and a 35th of a second's burst).
  EXPECT_GT(busiestBefore, 800u);
  EXPECT_LE(busiest, 960u + 28u + 64u);
  EXPECT_TRUE(ShowsInfoScreen(run.received));
  EXPECT_EQ(run.report.exitCode, 0);
}

// At any speed, in any colours, the screen after a key comes in the

}  // namespace
