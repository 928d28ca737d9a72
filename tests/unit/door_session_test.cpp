// Whole door sessions, the caller at the other end of a socket pair: good
// and bad callers, hang-ups, the terminal's answers, and a key on a
// 9,600-baud line. They run on the session's own time (door_time.h), so
// what they say of time holds to the tick; tests/live/ has some on the
// real clock.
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
#include "door_time.h"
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
using yextest::DoorCaller;
using yextest::DoorTime;
using yextest::Seconds;
using yextest::Ticks;

struct SessionRun {
  SessionReport report;
  double seconds = 0;  // when the session ended, on its clock
  std::string received;
  std::vector<uint64_t> arrivals;  // the tick each byte arrived at
  double hungUpAt = -1;
  std::string failure;  // the run went past its limits
};

yex::IntroOptions WaveIntro() {
  yex::IntroOptions intro;
  intro.effect = yex::EffectNamed("wave");
  intro.blue = 10;
  intro.seed = 1;
  return intro;
}

// Runs a session on the session's own time, the caller's script set up by
// `script` at the other end of a socket pair.
SessionRun RunCaller(const SessionSetup& setup, const std::function<void(DoorCaller&)>& script,
                     yex::IntroOptions intro = WaveIntro(), int* flagsBefore = nullptr, int* flagsAfter = nullptr) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
  if (flagsBefore != nullptr) *flagsBefore = fcntl(fds[0], F_GETFL);
  SessionRun run;
  {
    DoorTime time(fds[1]);
    script(time.caller());
    {
      std::unique_ptr<yex::door::Line> line = yex::door::Line::FromHandle(fds[0], true);
      run.report = yex::door::RunSession(*line, intro, setup, time.MakeClock(), time);
      run.seconds = Seconds(time.Now());
    }
    if (flagsAfter != nullptr) *flagsAfter = fcntl(fds[0], F_GETFL);
    run.received = time.caller().received();
    run.arrivals = time.caller().arrivals();
    run.hungUpAt = time.caller().hungUpAt();
    run.failure = time.failure();
  }
  close(fds[0]);
  close(fds[1]);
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

// When the first byte of `what` arrived, -1 if it did not.
double ArrivalOf(const SessionRun& run, const std::string& what) {
  size_t at = run.received.find(what);
  return at == std::string::npos ? -1 : Seconds(run.arrivals[at]);
}

// The most bytes that arrived in any second between `from` and `to`:
// every such second, to the tick.
size_t BusiestSecond(const SessionRun& run, double from, double to) {
  size_t best = 0;
  const uint64_t first = Ticks(from), last = Ticks(to), second = Ticks(1);
  for (size_t i = 0, j = 0; i < run.arrivals.size(); ++i) {
    // The busiest seconds begin with a byte.
    const uint64_t begin = run.arrivals[i];
    if (begin < first) continue;
    if (begin + second > last) break;
    j = std::max(j, i);
    while (j < run.arrivals.size() && run.arrivals[j] < begin + second) ++j;
    best = std::max(best, j - i);
  }
  return best;
}

// The tick of the first retrace after `seconds`: where an intro told to
// end has unwound.
uint64_t NextRetrace(double seconds) { return (Ticks(seconds) / yex::kTicksPerRetrace + 1) * yex::kTicksPerRetrace; }

std::string Repeated(const std::string& unit, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s += unit;
  return s;
}

const std::string kUnterminatedSub = {char(0xFF), char(250), char(24)};

// --- callers, good and bad -------------------------------------------------

// The time from a key to the information screen's clear on the clock the
// sessions run on, the intro alone: the fade to black, which no line can
// shorten.
double KeyToInformationScreen(double keyAt, const yex::IntroOptions& intro = WaveIntro()) {
  struct Clear final : yex::TextSink {
    yex::Machine* machine = nullptr;
    double at = -1;
    void OnConsole(ConsoleOp op, uint8_t, uint8_t) override {
      if (op == ConsoleClear && at < 0) at = double(machine->Now()) / double(yex::kTicksPerSecond);
    }
  } clear;
  DoorTime time(-1);
  yex::Machine machine(time.MakeClock(), yex::ConfigFor(intro));
  clear.machine = &machine;
  machine.AddTextSink(&clear);
  machine.ScheduleKey(Ticks(keyAt), 0x1C0D);
  machine.Run();
  return clear.at - keyAt;
}

// When the intro ends on its own, alone on the clock the sessions run on,
// with a key (or the break) at `keyAt`.
double IntroEnd(double keyAt, bool isBreak, const yex::IntroOptions& intro = WaveIntro()) {
  DoorTime time(-1);
  yex::Machine machine(time.MakeClock(), yex::ConfigFor(intro));
  if (isBreak) {
    machine.ScheduleBreak(Ticks(keyAt));
  } else {
    machine.ScheduleKey(Ticks(keyAt), 0x1C0D);
  }
  machine.Run();
  return Seconds(time.Now());
}

// A script of one action at `seconds`.
std::function<void(DoorCaller&)> At(double seconds, std::function<void(DoorCaller&)> action) {
  return [=](DoorCaller& c) { c.At(seconds, action); };
}

// How a session ends: when the intro, alone with the key (or the break)
// at that tick, ends on its own (the line adds nothing to its time); at
// the intro's next retrace (a hang-up stops it there); or once the output
// has been stuck for as long as a caller may idle.
enum class Ends { AsTheIntro, AtTheNextRetrace, OnceStuck };

struct CallerCase {
  const char* name;
  std::function<void(DoorCaller&)> script;
  double idle;
  int exitCode;
  bool idledOut;
  bool infoScreen;  // the caller is shown the information screen
  double keyAt;     // when the first key (or the break) reached the intro; -1 none
  Ends ends;
};

void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.name; }

class CallerTest : public testing::TestWithParam<CallerCase> {};

TEST_P(CallerTest, EndsOrGoesOnWithinItsLimits) {
  const CallerCase& c = GetParam();
  SessionRun run = RunCaller(Telnet(c.idle), c.script);
  ASSERT_EQ(run.failure, "");
  EXPECT_EQ(run.report.exitCode, c.exitCode);
  EXPECT_EQ(run.report.idledOut, c.idledOut);
  EXPECT_EQ(ShowsInfoScreen(run.received), c.infoScreen);
  // The key reaches the intro at the tick it came, or at the idle time's end.
  EXPECT_EQ(run.report.keySeconds, c.keyAt);
  switch (c.ends) {
    case Ends::AsTheIntro: EXPECT_EQ(run.seconds, IntroEnd(c.keyAt, c.exitCode == 255)); break;
    case Ends::AtTheNextRetrace:
      // A hang-up ends the door at once.
      ASSERT_GE(run.hungUpAt, 0);
      EXPECT_GE(run.seconds, run.hungUpAt);
      EXPECT_LE(Ticks(run.seconds), NextRetrace(run.hungUpAt));
      break;
    case Ends::OnceStuck:
      EXPECT_GE(run.seconds, c.idle);
      EXPECT_LE(run.seconds, c.idle + 10);
      break;
  }
  // Nothing the caller sends is held more than a read at a time.
  EXPECT_LE(run.report.largestInputChunk, 4096u);
  // And it reads no more than 64 kB a second, and a bucket of 16 kB.
  EXPECT_LE(double(run.report.bytesRead), 65536.0 * run.seconds + 16384.0);
}

const std::string kBurst = Repeated(std::string("\xFF\xF1", 2), 2500);

INSTANTIATE_TEST_SUITE_P(
    Callers, CallerTest,
    testing::Values(
        CallerCase{"a_key", At(2, [](DoorCaller& c) { c.Send("x"); }), 30, 0, false, true, 2, Ends::AsTheIntro},
        CallerCase{"enter_as_cr_lf", At(2, [](DoorCaller& c) { c.Send("\r\n"); }), 30, 0, false, true, 2, Ends::AsTheIntro},
        CallerCase{"garbage", At(2, [](DoorCaller& c) { c.Send(yextest::Garbage(1000, 1)); }), 30, 0, false, true, 2, Ends::AsTheIntro},
        CallerCase{"endless_bytes", At(2, [](DoorCaller& c) { c.Flood(yextest::Garbage(4096, 2)); }), 30, 0, false, true,
                   2, Ends::AsTheIntro},
        // No key ever comes: the door goes on until the caller has idled,
        // then ends as if a key had come.
        CallerCase{"endless_subnegotiation",
                   At(1,
                      [](DoorCaller& c) {
                        c.Send(kUnterminatedSub);
                        c.Flood("no end in sight ");
                      }),
                   3, 0, true, true, 3, Ends::AsTheIntro},
        CallerCase{"endless_negotiation",
                   [](DoorCaller& c) { c.Flood(std::string("\xFF\xFD\x01\xFF\xFE\x01\xFF\xF1", 8)); }, 3, 0, true,
                   true, 3, Ends::AsTheIntro},
        CallerCase{"silence", [](DoorCaller&) {}, 2, 0, true, true, 2, Ends::AsTheIntro},
        CallerCase{"hang_up", At(2, [](DoorCaller& c) { c.HangUp(); }), 30, 1, false, false, -1, Ends::AtTheNextRetrace},
        CallerCase{"hang_up_at_once", At(0, [](DoorCaller& c) { c.HangUp(); }), 30, 1, false, false, -1, Ends::AtTheNextRetrace},
        CallerCase{"ctrl_c", At(2, [](DoorCaller& c) { c.Send("\x03"); }), 30, 255, false, false, 2, Ends::AsTheIntro},
        // The end of a caller's input is no hang-up: they read on. With no
        // key yet, none can come: the intro goes on to its end.
        CallerCase{"a_key_then_the_end_of_input",
                   At(2,
                      [](DoorCaller& c) {
                        c.Send("x");
                        c.ShutWrite();
                      }),
                   30, 0, false, true, 2, Ends::AsTheIntro},
        CallerCase{"the_end_of_input_at_once", [](DoorCaller& c) { c.ShutWrite(); }, 30, 0, false, true, 0, Ends::AsTheIntro},
        // A burst larger than a read (a pasted line, a client's opening
        // negotiation) is read over time, and what follows it still counts.
        CallerCase{"a_burst_then_a_key",
                   [](DoorCaller& c) {
                     c.Send(kBurst);
                     c.At(3, [](DoorCaller& c) { c.Send("x"); });
                   },
                   15, 0, false, true, 3, Ends::AsTheIntro},
        CallerCase{"a_burst_then_ctrl_c",
                   [](DoorCaller& c) {
                     c.Send(kBurst);
                     c.At(4, [](DoorCaller& c) { c.Send("\x03"); });
                   },
                   15, 255, false, false, 4, Ends::AsTheIntro},
        CallerCase{"telnet_interrupt", At(2, [](DoorCaller& c) { c.Send("\xFF\xF4"); }), 30, 255, false, false, 2, Ends::AsTheIntro},
        // A caller whose terminal takes nothing more: once the output has
        // waited as long as a caller may idle, the caller is gone.
        CallerCase{"stops_reading", [](DoorCaller& c) { c.StopReading(); }, 2, 1, true, false, 2, Ends::OnceStuck}),
    [](const testing::TestParamInfo<CallerCase>& info) { return std::string(info.param.name); });

// The break shows as the PC showed it: ^C on the information screen's
// second row, and no more of it.
TEST(DoorSessionTest, TheBreakEndsTheInformationScreen) {
  SessionRun run = RunCaller(Telnet(), At(2, [](DoorCaller& c) { c.Send("\x03"); }));
  yextest::DoorTerminal t = yextest::ScreenOf(run.received);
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
  SessionRun run = RunCaller(setup, At(0.1, [&](DoorCaller& caller) { caller.Send(c.answer); }));
  EXPECT_EQ(run.report.paletteSet, c.paletteSet);
  ASSERT_EQ(run.failure, "");
  EXPECT_TRUE(run.report.idledOut) << "an answer was taken for a key";
  EXPECT_EQ(run.report.keySeconds, 2.5);
  // The caller's colours are given back at the end.
  EXPECT_EQ(run.received.find("\x1b]104\x1b\\") != std::string::npos, c.paletteSet);
  EXPECT_EQ(yextest::ScreenOf(run.received).palette(), yextest::DoorTerminal::VgaPalette());
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ProbeTest,
    testing::Values(ProbeCase{"xterm_answers_the_colour", "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b[?64;1;2c", true},
                    ProbeCase{"syncterm_says_cterm", "\x1b[=67;84;101;114;109;1;318c", true},
                    ProbeCase{"attributes_only", "\x1b[?1;2c", false}, ProbeCase{"no_answer", "", false}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

// The information screen stays up for the caller after the intro: until a
// key pressed once it is out (not one typed ahead), or the pause's end; a
// board that pauses itself asks for none.
struct PauseCase {
  const char* name;
  double pause;
  std::string firstKeys;  // at 2 s, in the effect
  double keyAfter;        // a key this long after the screen is out; -1 none
  bool hangUp;            // the caller hangs up then instead
  int code;
  double endsAfter;  // the session's end after the screen is out
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class PauseTest : public testing::TestWithParam<PauseCase> {};

TEST_P(PauseTest, TheInformationScreenStaysUp) {
  const PauseCase& c = GetParam();
  SessionSetup setup = Telnet();
  setup.pauseSeconds = c.pause;
  double shownAt = -1;
  SessionRun run = RunCaller(setup, [&](DoorCaller& caller) {
    caller.At(2, [&](DoorCaller& caller) { caller.Send(c.firstKeys); });
    caller.Watch([&](DoorCaller& caller) {
      if (shownAt >= 0 || caller.received().find("MSX-Emulator.") == std::string::npos) return;
      shownAt = caller.Now();
      if (c.keyAfter < 0) return;
      caller.At(shownAt + c.keyAfter, [&](DoorCaller& caller) {
        if (c.hangUp) {
          caller.HangUp();
        } else {
          caller.Send("y");
        }
      });
    });
  });
  ASSERT_EQ(run.failure, "");
  ASSERT_GE(shownAt, 0) << "no information screen";
  EXPECT_EQ(run.report.exitCode, c.code);
  EXPECT_EQ(Ticks(run.seconds) - Ticks(shownAt), Ticks(c.endsAfter));
}

INSTANTIATE_TEST_SUITE_P(Pauses, PauseTest,
                         testing::Values(PauseCase{"until_a_key", 30, "x", 2.0, false, 0, 2.0},
                                         PauseCase{"until_its_time_out", 2, "x", -1, false, 0, 2.0},
                                         PauseCase{"not_for_a_key_typed_ahead", 2, "xy", -1, false, 0, 2.0},
                                         PauseCase{"none_for_a_board_that_pauses_itself", 0, "x", -1, false, 0, 0},
                                         PauseCase{"a_hang_up_in_it", 30, "x", 1.0, true, 1, 1.0}),
                         [](const testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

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
  SessionRun run = RunCaller(setup, [&](DoorCaller& caller) {
    caller.Send(c.peerSends);
    caller.At(2, [](DoorCaller& caller) { caller.Send("x"); });
  });
  EXPECT_EQ(run.report.exitCode, 0);
  EXPECT_TRUE(ShowsInfoScreen(run.received));
  EXPECT_EQ(run.received.find('\xFF') != std::string::npos, c.negotiates);
  if (!c.answer.empty()) {
    EXPECT_NE(run.received.find(c.answer), std::string::npos);
  }
  if (c.choice != yex::door::TelnetChoice::Off) {
    EXPECT_EQ(run.report.keySeconds, 2.0) << "a command taken for a key";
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
  SessionRun run = RunCaller(setup, [&](DoorCaller& caller) {
    if (c.keyAt >= 0) caller.At(c.keyAt, [](DoorCaller& caller) { caller.Send("x"); });
    caller.At(c.stopAt, [&](DoorCaller& caller) { caller.WriteTo(stop[1], "T"); });
  });
  ASSERT_EQ(run.failure, "");
  const double stoppedAt = c.stopAt;
  close(stop[0]);
  close(stop[1]);
  EXPECT_TRUE(run.report.stopped);
  EXPECT_EQ(run.report.exitCode, c.code);
  // At once: the intro unwinds by its next retrace, and what is on its way
  // is out at the line's speed, which here has no limit.
  EXPECT_GE(run.seconds, stoppedAt);
  EXPECT_LE(Ticks(run.seconds), NextRetrace(stoppedAt));
  yextest::DoorTerminal t = yextest::ScreenOf(run.received, c.utf8);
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

// On a 9,600-baud line busy with the wave-lines, a key is acted on at once:
// the fade to black starts, and the information screen follows as soon as
// the fade allows.
TEST(DoorSessionTest, AKeyIsActedOnAtOnceAt9600Baud) {
  const double fade = KeyToInformationScreen(4.0);
  ASSERT_GT(fade, 0.5);
  SessionSetup setup = Telnet();
  setup.baud = 9600;
  const double keyAt = 4.0;
  SessionRun run = RunCaller(setup, At(keyAt, [](DoorCaller& c) { c.Send("x"); }));
  ASSERT_EQ(run.failure, "");
  const double clearAt = ArrivalOf(run, "\x1b[0m\x1b[2J\x1b[H");
  ASSERT_GT(clearAt, 0);
  // No later than the line's lag allows (FadeTest): three bursts.
  EXPECT_GE(clearAt - keyAt - fade, 0);
  EXPECT_LE(clearAt - keyAt - fade, 3 * 28.0 / 960.0)
      << "key at " << keyAt << " s, information screen at " << clearAt << " s, fade " << fade << " s";
  // The line was full before the key, and never carried more than 960
  // bytes a second (and a 35th of a second's burst).
  EXPECT_GT(BusiestSecond(run, 2, keyAt), 800u);
  EXPECT_LE(BusiestSecond(run, 0, run.seconds + 1), 960u + 28u + 64u);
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
  const double pressedAt = keyAt;
  double clearAt = -1;
  SessionRun run = RunCaller(setup,
                             At(
                                 keyAt,
                                 [&](DoorCaller& caller) {
    const size_t before = caller.received().size();
    caller.Send("x");
    caller.Watch([&clearAt, before](DoorCaller& caller) {
      size_t at = caller.received().find("\x1b[2J", before);
      if (clearAt >= 0 || at == std::string::npos) return;
      clearAt = caller.ArrivalOf(caller.received().substr(at, 40), before);
      caller.HangUp();  // the rest of the text is not the point, and slow
    });
                                 }),
                             intro);
  ASSERT_EQ(run.failure, "");
  ASSERT_GT(clearAt, 0) << "no information screen";
  EXPECT_GE(clearAt - pressedAt - own, 0);
  EXPECT_LE(clearAt - pressedAt - own, 3 * burst)
      << "key at " << pressedAt << " s, information screen at " << clearAt << " s; the sequence takes " << own << " s";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FadeTest,
    testing::Values(
        FadeCase{"trail_in_the_palette_at_1200", yex::EffectNamed("trail"), yex::door::PaletteChoice::On, false, 1200},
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
  SessionRun run = RunCaller(setup, At(6, [](DoorCaller& c) { c.Send("x"); }));
  ASSERT_EQ(run.failure, "");
  const size_t busiest = BusiestSecond(run, 0, 6);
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
  SessionRun run = RunCaller(Telnet(), At(2, [](DoorCaller& c) { c.Send("x"); }), WaveIntro(), &before, &after);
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
  SessionRun run = RunCaller(setup, At(2, [](DoorCaller& c) { c.Send("x"); }));
  EXPECT_NE(run.received.find("\xE2\x96\x80"), std::string::npos);
  EXPECT_NE(run.received.find("\x1b[38;2;"), std::string::npos);
  EXPECT_EQ(run.received.find('\xDF'), std::string::npos);
  yextest::DoorTerminal t = yextest::ScreenOf(run.received, true);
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
  SessionRun run = RunCaller(setup, At(0.1, [&](DoorCaller& caller) { caller.Send(c.answer); }),
                             WithScreen(IceFile("\x1b[5;44;33mBright\x1b[0m plain")));
  ASSERT_EQ(run.report.exitCode, 0);
  EXPECT_NE(run.received.find(c.sgr + "Bright"), std::string::npos) << "no " << c.sgr.substr(1);
  // The screen as it was before the end: SyncTERM shows iCE mode's colours
  // only while the mode is on.
  const size_t off = run.received.rfind(yex::door::TextWriter::kIceModeOff);
  yextest::DoorTerminal t = yextest::ScreenOf(run.received.substr(0, off), c.utf8);
  ASSERT_EQ(t.RowText(0), "Bright plain");
  EXPECT_EQ(t.Cell(0, 0).fg, 3) << "yellow (brown without bold)";
  EXPECT_EQ(t.BackgroundNumber(0, 0), c.background);
  EXPECT_FALSE(t.Blinks(0, 0));
  EXPECT_EQ(t.BackgroundNumber(0, 7), 0);
  EXPECT_FALSE(yextest::ScreenOf(run.received, c.utf8).iceMode()) << "iCE mode left on";
}

INSTANTIATE_TEST_SUITE_P(Terminals, IceTest,
                         testing::Values(IceCase{"syncterm_ice_mode", false, "\x1b[=67;84;101;114;109;1;318c",
                                                 "\x1b[?33h\x1b[0;33;44;5m", 12},
                                         IceCase{"xterm_bright_colours", false,
                                                 "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b[?64;1;2c", "\x1b[0;33;104m",
                                                 12},
                                         IceCase{"others_the_dark_one", false, "\x1b[?1;2c", "\x1b[0;33;44m", 4},
                                         IceCase{"utf8_bright_colours", true, "", "\x1b[0;33;104m", 12}),
                         [](const testing::TestParamInfo<IceCase>& info) { return std::string(info.param.name); });

}  // namespace
