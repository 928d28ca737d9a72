// Whole door sessions on the real clock, the caller at the other end of a
// socket pair: good and bad callers, hang-ups, the terminal's answers, and a
// key on a 9,600-baud line.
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
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "door_terminal.h"
#include "front/door/line.h"
#include "front/door/text.h"
#include "intro/infoscreen.h"
#include "front/door/session.h"
#include "front/door/telnet.h"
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
  double seconds = 0;        // how long the session took
  double endedAt = 0;        // when it ended, on the caller's clock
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

// The bytes the door sent, its telnet taken off, in a model terminal.
yextest::DoorTerminal Screen(const std::string& wire, bool utf8 = false) {
  std::string data;
  for (size_t i = 0; i < wire.size(); ++i) {
    uint8_t b = uint8_t(wire[i]);
    if (b == 0xFF && i + 1 < wire.size()) {
      uint8_t next = uint8_t(wire[i + 1]);
      if (next == 0xFF) {
        data += char(0xFF);
        ++i;
      } else {
        i += next >= 251 ? 2 : 1;  // a negotiation, or a plain command
      }
      continue;
    }
    data += char(b);
  }
  yextest::DoorTerminal terminal(utf8);
  terminal.Feed(data);
  return terminal;
}

bool ShowsInfoScreen(const std::string& wire) {
  yextest::DoorTerminal t = Screen(wire);
  return t.RowText(0).find("YEX BBS #1 Intro") != std::string::npos &&
         t.RowText(22).find("Also major support for the MSX-Emulator.") != std::string::npos;
}

// Random bytes, without Ctrl-C and telnet's commands (one of which is
// Interrupt Process): either is the break, not garbage.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s;
  while (s.size() < n) {
    char c = char(random() & 0xFF);
    if (c != '\x03' && c != '\xFF') s += c;
  }
  return s;
}

std::string Repeated(const std::string& unit, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s += unit;
  return s;
}

const std::string kUnterminatedSub = {char(0xFF), char(250), char(24)};

// --- callers, good and bad -------------------------------------------------

struct CallerCase {
  const char* name;
  std::function<void(Caller&)> script;
  double idle;
  int exitCode;
  bool idledOut;
  bool infoScreen;     // the caller is shown the information screen
  double atLeast;      // the session went on for at least this long
  double atMost;       // and ended within this
};

void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.name; }

class CallerTest : public testing::TestWithParam<CallerCase> {};

TEST_P(CallerTest, EndsOrGoesOnWithinItsLimits) {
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

INSTANTIATE_TEST_SUITE_P(
    Callers, CallerTest,
    testing::Values(
        CallerCase{"a_key", [](Caller& c) { c.SleepUntil(2); c.Send("x"); }, 30, 0, false, true, 2, 8},
        CallerCase{"enter_as_cr_lf", [](Caller& c) { c.SleepUntil(2); c.Send("\r\n"); }, 30, 0, false, true, 2, 8},
        CallerCase{"garbage", [](Caller& c) { c.SleepUntil(2); c.Send(RandomBytes(1000, 1)); }, 30, 0, false, true, 2,
                   8},
        CallerCase{"endless_bytes", [](Caller& c) { c.SleepUntil(2); c.Flood(RandomBytes(4096, 2)); }, 30, 0, false,
                   true, 2, 8},
        // No key ever comes: the door goes on until the caller has idled,
        // then ends as if a key had come.
        CallerCase{"endless_subnegotiation",
                   [](Caller& c) {
                     c.SleepUntil(1);
                     c.Send(kUnterminatedSub);
                     c.Flood("no end in sight ");
                   },
                   3, 0, true, true, 3, 9},
        CallerCase{"endless_negotiation",
                   [](Caller& c) { c.Flood(std::string("\xFF\xFD\x01\xFF\xFE\x01\xFF\xF1", 8)); }, 3, 0, true, true, 3,
                   9},
        CallerCase{"silence", [](Caller&) {}, 2, 0, true, true, 2, 8},
        CallerCase{"hang_up", [](Caller& c) { c.SleepUntil(2); c.HangUp(); }, 30, 1, false, false, 2, 3},
        CallerCase{"hang_up_at_once", [](Caller& c) { c.HangUp(); }, 30, 1, false, false, 0, 1},
        CallerCase{"ctrl_c", [](Caller& c) { c.SleepUntil(2); c.Send("\x03"); }, 30, 255, false, false, 2, 8},
        // The end of a caller's input is no hang-up: they read on. With no
        // key yet, none can come: the intro goes on to its end.
        CallerCase{"a_key_then_the_end_of_input",
                   [](Caller& c) {
                     c.SleepUntil(2);
                     c.Send("x");
                     c.ShutWrite();
                   },
                   30, 0, false, true, 2, 8},
        CallerCase{"the_end_of_input_at_once", [](Caller& c) { c.ShutWrite(); }, 30, 0, false, true, 0.5, 8},
        // A burst larger than a read (a pasted line, a client's opening
        // negotiation) is read over time, and what follows it still counts.
        CallerCase{"a_burst_then_a_key",
                   [](Caller& c) {
                     c.Send(Repeated(std::string("\xFF\xF1", 2), 2500));
                     c.SleepUntil(3);
                     c.Send("x");
                   },
                   15, 0, false, true, 3, 9},
        CallerCase{"a_burst_then_ctrl_c",
                   [](Caller& c) {
                     c.Send(Repeated(std::string("\xFF\xF1", 2), 2500));
                     c.SleepUntil(4);
                     c.Send("\x03");
                   },
                   15, 255, false, false, 4, 10},
        CallerCase{"telnet_interrupt", [](Caller& c) { c.SleepUntil(2); c.Send("\xFF\xF4"); }, 30, 255, false, false, 2,
                   8},
        // A caller whose terminal takes nothing more: once the output has
        // waited as long as a caller may idle, the caller is gone.
        CallerCase{"stops_reading", [](Caller& c) { c.StopReading(); }, 2, 1, true, false, 2, 12}),
    [](const testing::TestParamInfo<CallerCase>& info) { return std::string(info.param.name); });

// The break shows as the PC showed it: ^C on the information screen's
// second row, and no more of it.
TEST(DoorSessionTest, TheBreakEndsTheInformationScreen) {
  SessionRun run = RunCaller(Telnet(), [](Caller& c) { c.SleepUntil(2); c.Send("\x03"); });
  yextest::DoorTerminal t = Screen(run.received);
  EXPECT_NE(t.RowText(0).find("YEX BBS #1 Intro"), std::string::npos);
  EXPECT_EQ(t.RowText(1), "^C");
  EXPECT_EQ(t.RowText(2), "");
}

// The door asks the terminal whether it can set its colours; the answers
// are never keys.
struct ProbeCase {
  const char* name;
  std::string answer;
  bool paletteSet;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class ProbeTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, TheTerminalsAnswerSaysWhetherThePaletteIsSet) {
  const ProbeCase& c = GetParam();
  SessionSetup setup = Telnet(2.5);
  setup.palette = yex::door::PaletteChoice::Auto;
  setup.probeSeconds = 0.5;
  SessionRun run = RunCaller(setup, [&](Caller& caller) {
    caller.Sleep(0.1);
    caller.Send(c.answer);
  });
  EXPECT_EQ(run.report.paletteSet, c.paletteSet);
  EXPECT_TRUE(run.report.idledOut) << "an answer was taken for a key";
  // The caller's colours are given back at the end.
  EXPECT_EQ(run.received.find("\x1b]104\x1b\\") != std::string::npos, c.paletteSet);
  EXPECT_EQ(Screen(run.received).palette(), yextest::DoorTerminal::VgaPalette());
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ProbeTest,
    testing::Values(ProbeCase{"xterm_answers_the_colour", "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b[?64;1;2c", true},
                    ProbeCase{"syncterm_says_cterm", "\x1b[=67;84;101;114;109;1;318c", true},
                    ProbeCase{"attributes_only", "\x1b[?1;2c", false},
                    ProbeCase{"no_answer", "", false}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

// --- telnet, where the peer speaks it ------------------------------------------

// The door negotiates only with a peer that speaks telnet: from the start
// when told to, once the peer does by default, never when told not to. A
// peer's commands are never keys.
struct TelnetCase {
  const char* name;
  yex::door::TelnetChoice choice;
  std::string peerSends;  // at once
  bool negotiates;        // the door sent telnet commands
  std::string answer;     // among them, when it did
};

void PrintTo(const TelnetCase& c, std::ostream* os) { *os << c.name; }

class TelnetChoiceTest : public testing::TestWithParam<TelnetCase> {};

TEST_P(TelnetChoiceTest, NegotiatesOnlyWhereThePeerIsTelnet) {
  const TelnetCase& c = GetParam();
  SessionSetup setup = Telnet();
  setup.telnet = c.choice;
  SessionRun run = RunCaller(setup, [&](Caller& caller) {
    caller.Send(c.peerSends);
    caller.SleepUntil(2);
    caller.Send("x");
  });
  EXPECT_EQ(run.report.exitCode, 0);
  EXPECT_TRUE(ShowsInfoScreen(run.received));
  EXPECT_EQ(run.received.find('\xFF') != std::string::npos, c.negotiates);
  if (!c.answer.empty()) {
    EXPECT_NE(run.received.find(c.answer), std::string::npos);
  }
  if (c.choice != yex::door::TelnetChoice::Off) {
    EXPECT_GT(run.report.keySeconds, 1.5) << "a command taken for a key";
  }
}

const std::string kDoSuppressGoAhead = "\xFF\xFD\x03", kWillSuppressGoAhead = "\xFF\xFB\x03";
const std::string kWillEcho = "\xFF\xFB\x01", kWillWindowSize = "\xFF\xFB\x1F";

INSTANTIATE_TEST_SUITE_P(
    Peers, TelnetChoiceTest,
    testing::Values(TelnetCase{"auto_with_a_peer_that_is_not_telnet", yex::door::TelnetChoice::Auto, "", false, ""},
                    // Answered, then greeted: character at a time.
                    TelnetCase{"auto_with_a_telnet_peer", yex::door::TelnetChoice::Auto, kDoSuppressGoAhead, true,
                               kWillSuppressGoAhead + kWillEcho},
                    TelnetCase{"on_from_the_start", yex::door::TelnetChoice::On, "", true, kWillEcho},
                    TelnetCase{"off_whatever_the_peer_sends", yex::door::TelnetChoice::Off, kWillWindowSize, false,
                               ""}),
    [](const testing::TestParamInfo<TelnetCase>& info) { return std::string(info.param.name); });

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

class StopTest : public testing::TestWithParam<StopCase> {};

TEST_P(StopTest, GivesTheCallersTerminalBack) {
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
  yextest::DoorTerminal t = Screen(run.received, c.utf8);
  EXPECT_EQ(t.palette(), yextest::DoorTerminal::VgaPalette());
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_TRUE(t.attributesDefault());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopTest,
    testing::Values(StopCase{"in_the_picture_in_the_palette", yex::door::PaletteChoice::On, false, -1, 2.0},
                    // The wave-lines' fade to black lasts 0.92 s.
                    StopCase{"in_the_fade_in_the_palette", yex::door::PaletteChoice::On, false, 2.0, 2.4},
                    StopCase{"in_24_bit_colour", yex::door::PaletteChoice::Off, true, -1, 2.0},
                    StopCase{"in_the_pause_after_the_information_screen", yex::door::PaletteChoice::On, false, 2.0, 4.0,
                             0},
                    StopCase{"before_the_terminal_answers", yex::door::PaletteChoice::Auto, false, -1, 0.5}),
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
TEST(DoorSessionTest, AKeyIsActedOnAtOnceAt9600Baud) {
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
  EXPECT_LT(clearAt - keyAt - fade, 0.2) << "key at " << keyAt << " s, information screen at " << clearAt
                                         << " s, fade " << fade << " s";
  // The line was full before the key, and never carried more than 960
  // bytes a second (and a 35th of a second's burst).
  EXPECT_GT(busiestBefore, 800u);
  EXPECT_LE(busiest, 960u + 28u + 64u);
  EXPECT_TRUE(ShowsInfoScreen(run.received));
  EXPECT_EQ(run.report.exitCode, 0);
}

// At any speed, in any colours, the screen after a key comes in the
// sequence's own time: the fade's steps the line has no time for are
// dropped, its colour changes in the palette as much as its cells.
struct FadeCase {
  const char* name;
  int effect;
  yex::door::PaletteChoice palette;
  bool utf8;
  long baud;
};

void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }

class FadeTest : public testing::TestWithParam<FadeCase> {};

TEST_P(FadeTest, TheInformationScreenComesInTheSequencesTime) {
  const FadeCase& c = GetParam();
  yex::IntroOptions intro = WaveIntro();
  intro.effect = c.effect;
  const double keyAt = 3.0;
  const double own = KeyToInformationScreen(keyAt, intro);
  SessionSetup setup = Telnet();
  setup.palette = c.palette;
  setup.utf8 = c.utf8;
  setup.baud = c.baud;
  // What the line may lag by: a send's overshoot, the burst under way and
  // the graphics' end before the clear, each a 35th of a second's bytes or
  // 24 at least.
  const double burst = c.baud > 0 ? std::max(24.0, double(c.baud) / 10.0 / 35.0) / (double(c.baud) / 10.0) : 0.0;
  double pressedAt = -1, clearAt = -1;
  RunCaller(setup, [&](Caller& caller) {
    caller.SleepUntil(keyAt);
    const size_t before = caller.Received().size();
    pressedAt = caller.Now();
    caller.Send("x");
    for (bool last = false; !last && caller.Now() < pressedAt + own + 10; caller.Sleep(0.01)) {
      last = caller.stopped();
      std::string received = caller.Received();
      size_t at = received.find("\x1b[2J", before);
      if (at != std::string::npos) {
        clearAt = caller.ArrivalOf(received.substr(at, 40));
        break;
      }
    }
    caller.HangUp();  // the rest of the text is not the point, and slow
  }, intro);
  ASSERT_GT(clearAt, 0) << "no information screen";
  EXPECT_LT(clearAt - pressedAt - own, 0.2 + 3 * burst)
      << "key at " << pressedAt << " s, information screen at " << clearAt << " s; the sequence takes " << own << " s";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FadeTest,
    testing::Values(FadeCase{"trail_in_the_palette_at_1200", yex::EffectNamed("trail"), yex::door::PaletteChoice::On, false, 1200},
                    FadeCase{"wave_in_the_palette_at_1200", yex::EffectNamed("wave"), yex::door::PaletteChoice::On, false, 1200},
                    FadeCase{"trail_in_the_palette_at_115200", yex::EffectNamed("trail"), yex::door::PaletteChoice::On, false,
                             115200},
                    FadeCase{"trail_in_16_colours_at_9600", yex::EffectNamed("trail"), yex::door::PaletteChoice::Off, false, 9600},
                    FadeCase{"wave_in_24_bit_colour_uncapped", yex::EffectNamed("wave"), yex::door::PaletteChoice::Off, true, 0}),
    [](const testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.name); });

// At 115,200 baud the wave-lines keep moving: frame after frame is shown
// while the effect runs, and the line is never asked for more than it has.
TEST(DoorSessionTest, TheWaveKeepsMovingAt115200Baud) {
  SessionSetup setup = Telnet();
  setup.baud = 115200;
  size_t busiest = 0;
  SessionRun run = RunCaller(setup, [&](Caller& c) {
    c.SleepUntil(6);
    busiest = c.BusiestSecond(0, 6);
    c.Send("x");
  });
  // The effect runs from about 1 s to 6 s; the fades and the picture add
  // their own frames.
  EXPECT_GT(run.report.framesShown, 5u * 12u) << run.report.framesBegun << " begun";
  EXPECT_LE(busiest, 11520u + 330u + 64u);
  EXPECT_EQ(run.report.exitCode, 0);
}

// The board keeps using the caller's socket after the door: the door
// changes nothing on it, not even its flags.
TEST(DoorSessionTest, TheBoardsSocketIsLeftAsItWas) {
  int before = -1, after = -2;
  SessionRun run = RunCaller(Telnet(), [](Caller& c) { c.SleepUntil(2); c.Send("x"); }, WaveIntro(), &before, &after);
  EXPECT_EQ(run.report.exitCode, 0);
  EXPECT_EQ(after, before);
  EXPECT_FALSE(after & O_NONBLOCK);
}

// A serial line (here a pseudo-terminal) is no socket: the door makes it
// non-blocking while it runs and gives the board its flags back.
TEST(DoorSessionTest, ASerialLineGetsItsFlagsBack) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  const int before = fcntl(slave, F_GETFL);
  std::atomic<bool> done{false};
  std::string received;
  std::thread caller([&] {
    auto start = Clock::now();
    bool sent = false;
    char buffer[65536];
    while (!done) {
      if (!sent && Clock::now() - start > 2s) sent = write(master, "x", 1) == 1;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) received.append(buffer, size_t(n));
      }
    }
  });
  SessionReport report;
  {
    std::unique_ptr<yex::door::Line> line = yex::door::Line::FromHandle(slave, false);
    SessionSetup setup;
    setup.palette = yex::door::PaletteChoice::Off;
    report = yex::door::RunSession(*line, WaveIntro(), setup);
  }
  const int after = fcntl(slave, F_GETFL);
  done = true;
  caller.join();
  close(slave);
  close(master);
  EXPECT_EQ(report.exitCode, 0);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(ShowsInfoScreen(received));
  // No telnet on a serial line.
  EXPECT_EQ(received.find('\xFF'), std::string::npos);
}

// In UTF-8 the same run comes in Unicode blocks and 24-bit colour.
TEST(DoorSessionTest, Utf8CallersGetUnicodeBlocks) {
  SessionSetup setup = Telnet();
  setup.utf8 = true;
  SessionRun run = RunCaller(setup, [](Caller& c) { c.SleepUntil(2); c.Send("x"); });
  EXPECT_NE(run.received.find("\xE2\x96\x80"), std::string::npos);
  EXPECT_NE(run.received.find("\x1b[38;2;"), std::string::npos);
  EXPECT_EQ(run.received.find('\xDF'), std::string::npos);
  yextest::DoorTerminal t = Screen(run.received, true);
  EXPECT_NE(t.RowText(22).find("Also major support for the MSX-Emulator."), std::string::npos);
  EXPECT_EQ(run.report.exitCode, 0);
}

// --- a screen of the user's own in iCE colours ------------------------------

// The wave-lines, then `file` as the --info screen.
yex::IntroOptions WithScreen(const std::string& file) {
  yex::IntroOptions intro = WaveIntro();
  intro.art.info = yex::InfoScreenLayout(yex::ReadInfoScreen({file.begin(), file.end()}, "ice.ans"));
  return intro;
}

// An ANSI file whose SAUCE record asks for iCE colours: blink is the bright
// background.
std::string IceFile(const std::string& art) {
  std::string r(128, '\0');
  std::memcpy(&r[0], "SAUCE00", 7);
  r[94] = 1;   // character
  r[95] = 1;   // ANSI
  r[96] = 80;  // columns
  r[98] = 25;  // rows
  r[105] = 1;  // iCE colours
  return art + "\x1a" + r;
}

struct IceCase {
  const char* name;
  bool utf8;
  std::string answer;  // the terminal's answer to the door's questions
  std::string sgr;     // what selects the bright background
  int background;      // what the terminal shows: 12 bright blue, 4 dark blue
};

void PrintTo(const IceCase& c, std::ostream* os) { *os << c.name; }

class IceTest : public testing::TestWithParam<IceCase> {};

// Yellow on bright blue, not blinking, on every terminal that can show it;
// the nearest that does not blink on one that cannot; iCE mode given back.
TEST_P(IceTest, BrightBackgroundsShowAsTheTerminalTakesThem) {
  const IceCase& c = GetParam();
  SessionSetup setup = Telnet(2.5);  // the palette off: the question is asked for the screen's sake
  setup.utf8 = c.utf8;
  setup.probeSeconds = 5;  // every answer ends with the device attributes, which end the wait
  SessionRun run = RunCaller(
      setup,
      [&](Caller& caller) {
        caller.Sleep(0.1);
        caller.Send(c.answer);
      },
      WithScreen(IceFile("\x1b[5;44;33mBright\x1b[0m plain")));
  ASSERT_EQ(run.report.exitCode, 0);
  EXPECT_NE(run.received.find(c.sgr + "Bright"), std::string::npos) << "no " << c.sgr.substr(1);
  // The screen as it was before the end: SyncTERM shows iCE mode's colours
  // only while the mode is on.
  const size_t off = run.received.rfind(yex::door::TextWriter::kIceModeOff);
  yextest::DoorTerminal t = Screen(run.received.substr(0, off), c.utf8);
  ASSERT_EQ(t.RowText(0), "Bright plain");
  EXPECT_EQ(t.Cell(0, 0).fg, 3) << "yellow (brown without bold)";
  EXPECT_EQ(t.BackgroundNumber(0, 0), c.background);
  EXPECT_FALSE(t.Blinks(0, 0));
  EXPECT_EQ(t.BackgroundNumber(0, 7), 0);
  EXPECT_FALSE(Screen(run.received, c.utf8).iceMode()) << "iCE mode left on";
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, IceTest,
    testing::Values(IceCase{"syncterm_ice_mode", false, "\x1b[=67;84;101;114;109;1;318c", "\x1b[?33h\x1b[0;33;44;5m", 12},
                    IceCase{"xterm_bright_colours", false, "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b[?64;1;2c",
                            "\x1b[0;33;104m", 12},
                    IceCase{"others_the_dark_one", false, "\x1b[?1;2c", "\x1b[0;33;44m", 4},
                    IceCase{"utf8_bright_colours", true, "", "\x1b[0;33;104m", 12}),
    [](const testing::TestParamInfo<IceCase>& info) { return std::string(info.param.name); });

}  // namespace
