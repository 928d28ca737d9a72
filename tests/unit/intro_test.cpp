// Whole runs of the intro on the virtual clock: the choice of effect, the
// keys, the information screen, Ctrl-Break and the exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "effects/trail.h"
#include "effects/wave.h"
#include "render/ansi_text.h"
#include "intro/infoscreen.h"
#include "intro/intro.h"
#include "pc/detail/keyboard.h"
#include "runtime/runtime.h"
#include "pc/textscreen.h"
#include "test_support.h"
#include "pc/adapter.h"
#include "pc/options.h"

namespace {

// The effect and blue level that a test's runs show while a Forced lives.
yex::MachineConfig g_forced = yextest::DefaultConfig();

// The constructor writes into g_forced, which DefaultConfig() copies, so a Forced has to be alive
// when a test takes its config. The destructor puts back the whole default config: of two alive at
// once, the first to go undoes both.
struct Forced {
  explicit Forced(const char* effect, int16_t blue = -1) {
    g_forced.effect = int8_t(yex::EffectNamed(effect));
    g_forced.blue = blue;
  }
  ~Forced() { g_forced = yextest::DefaultConfig(); }
};

// Returns a copy, so a test may change the text mode or the time of day without touching g_forced.
// As a default argument it is evaluated at each call of RunIntroWith.
yex::MachineConfig DefaultConfig() { return g_forced; }

// A whole run with keystrokes at the given ticks.
int RunIntroWith(const std::vector<uint64_t>& keyTicks, yex::MachineConfig config = DefaultConfig(),
                 std::vector<uint64_t> breakTicks = {}) {
  yex::Machine machine(yex::MakeVirtualClock(), config);
  machine.captureStdout = true;
  // Each key gets its own code, 0x1E61 for the first, 0x1E62 for the second and so on, so that a
  // test can tell which ones are left in the buffer.
  for (size_t i = 0; i < keyTicks.size(); ++i) machine.ScheduleKey(keyTicks[i], uint16_t(0x1E61 + i));
  for (uint64_t t : breakTicks) machine.ScheduleBreak(t);
  return machine.Run();
}

const uint64_t kSecond = yex::kTicksPerSecond;

// RunIntroWith destroys its machine on return; the tests then read the screen and the keyboard
// from model globals, which keep the state of the last run.
const model::TextScreen& Screen() { return model::TheTextScreen; }

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(InfoScreen, TwentyThreeRowsInTheirColoursWithTheCursorAfterTheLast) {
  for (const char* effect : {"trail", "wave"}) {
    Forced forced(effect);
    ASSERT_EQ(RunIntroWith({2 * kSecond}), 0);
    // Row, expected text, colour of its characters.
    const int colours[23] = {10, 10, 10, 10, 10, 13, 14, 14, 14, 4, 4, 4, 4, 6, 6, 6, 9, 9, 12, 12, 2, 2, 15};
    for (int row = 0; row < 23; ++row) {
      std::string text = InfoRows[row].text;
      EXPECT_EQ(Trimmed(Screen().RowText(row)), Trimmed(text)) << "row " << row + 1;
      // The loop runs over the untrimmed text: spaces at the end of a row must carry the row's
      // colour too, which the trimmed comparison above cannot show.
      for (size_t c = 0; c < text.size(); ++c) {
        ASSERT_EQ(Screen().AttributeAt(row, int(c)), colours[row]) << "row " << row + 1 << " column " << c;
      }
      if (text.size() < 80) {
        EXPECT_EQ(Screen().AttributeAt(row, 79), 0x07);
      }
    }
    EXPECT_EQ(Trimmed(Screen().RowText(23)), "");
    EXPECT_EQ(Screen().cursorRow, 22);
    EXPECT_EQ(Screen().cursorColumn, 58);
    EXPECT_EQ(model::KeyboardCount(), 0) << "the key that ended the effect was read";
  }
}

TEST(InfoScreen, TableHasTheFixedShape) {
  int changes = 0, empty = 0;
  size_t longest = 0;
  for (const InfoRow& r : InfoRows) {
    // A row with a negative colour goes on with the one before it. The 23 colours listed in the
    // test above form nine runs, hence nine changes.
    changes += r.colour >= 0;
    empty += r.text[0] == '\0';
    longest = std::max(longest, std::string(r.text).size());
  }
  EXPECT_EQ(changes, 9);
  EXPECT_EQ(empty, 7);
  EXPECT_EQ(longest, 70u);
  EXPECT_EQ(std::string(InfoRows[18].text).back(), ' ');
  EXPECT_EQ(std::string(InfoRows[20].text).substr(64), "    ");
}

// Sixteen rows hold text and take two screen rows each, seven are empty and take one: 2 x 16 + 7 =
// 39, and 39 - 25 = 14 scroll off. The last row has 58 characters, so the cursor ends at 58 - 40 =
// 18.
TEST(InfoScreen, FortyColumnsWrapEveryRowAndScrollFourteenOff) {
  Forced forced("wave");
  yex::MachineConfig config = DefaultConfig();
  config.textMode = 1;
  config.textColumns = 40;
  ASSERT_EQ(RunIntroWith({kSecond}, config), 0);
  // 39 screen rows in all: the last one, row 23's second half, is the 25th.
  EXPECT_EQ(Screen().cursorRow, 24);
  EXPECT_EQ(Screen().cursorColumn, 18);
  EXPECT_EQ(Trimmed(Screen().RowText(24)), " the MSX-Emulator.");
  // Screen row 15 of the text (row 9's first half) is now the top row.
  EXPECT_EQ(Screen().RowText(0), std::string(InfoRows[8].text).substr(0, 40));
}

TEST(InfoScreen, TallScreenFillsTheTopRows) {
  Forced forced("trail");
  yex::MachineConfig config = DefaultConfig();
  config.textRows = 50;
  ASSERT_EQ(RunIntroWith({kSecond}, config), 0);
  EXPECT_EQ(Trimmed(Screen().RowText(0)), Trimmed(InfoRows[0].text));
  EXPECT_EQ(Screen().cursorRow, 22);
}

TEST(CtrlBreak, EndsTheEffectAndStopsAfterTheFirstRow) {
  for (const char* effect : {"trail", "wave"}) {
    Forced forced(effect);
    EXPECT_EQ(RunIntroWith({}, DefaultConfig(), {kSecond}), 255);
    EXPECT_EQ(Trimmed(Screen().RowText(0)), Trimmed(InfoRows[0].text));
    EXPECT_EQ(Trimmed(Screen().RowText(1)), "^C");
    // The ^C takes colour 10 because the first row's colour is still in force.
    EXPECT_EQ(Screen().AttributeAt(1, 0), 10);
    EXPECT_EQ(Trimmed(Screen().RowText(2)), "");
    EXPECT_EQ(Screen().cursorRow, 2);
    EXPECT_EQ(Screen().cursorColumn, 0);
    EXPECT_EQ(model::KeyboardCount(), 0) << "the keyboard buffer is emptied";
  }
}

TEST(Keys, ExtraKeystrokesStayInTheBuffer) {
  Forced forced("trail");
  ASSERT_EQ(RunIntroWith({kSecond, kSecond + 1, kSecond + 2}), 0);
  ASSERT_EQ(model::KeyboardCount(), 2);
  EXPECT_EQ(model::KeyboardAt(0), 0x1E62);
  EXPECT_EQ(model::KeyboardAt(1), 0x1E63);
}

TEST(Keys, AKeyTypedBeforeStartLetsExactlyOneFrameRun) {
  {
    Forced forced("trail");
    ASSERT_EQ(RunIntroWith({0}), 0);
    EXPECT_EQ(PathAngle, 4);
  }
  {
    Forced forced("wave");
    ASSERT_EQ(RunIntroWith({0}), 0);
    // One frame moves the phase on by 4, so 0 here would mean that no frame ran and 8 that a
    // second one did.
    EXPECT_EQ(WavePhase, 4);
  }
  EXPECT_EQ(model::KeyboardCount(), 0);
}

TEST(Draw, EvenDrawsGiveTheWaveAndOddOnesTheTrail) {
  // Times of day whose first draw is 0 and 19.
  auto firstDraw = [](uint32_t timeOfDay) {
    // Splits hundredths of a second into the four bytes of the seed: 6123 gives c 23, s 1, m 1, h
    // 0 and the seed 0x00010117. The search below finds the right time only if the intro seeds its
    // generator the same way.
    uint32_t c = timeOfDay % 100, s = timeOfDay / 100 % 60, m = timeOfDay / 6000 % 60, h = timeOfDay / 360000;
    RandSeed = h << 24 | m << 16 | s << 8 | c;
    return RandomBelow(20);
  };
  // 0 and 19 are the two ends of what RandomBelow(20) returns, one even and one odd. No Forced is
  // alive here, so the choice is left to the draw.
  for (int wanted : {0, 19}) {
    uint32_t t = 0;
    while (firstDraw(t) != wanted) ++t;
    yex::MachineConfig config = DefaultConfig();
    config.timeOfDay = t;
    ASSERT_EQ(RunIntroWith({kSecond / 2}, config), 0);
    EXPECT_EQ(WaveChosen, wanted == 0);
    EXPECT_EQ(TrailChosen, wanted == 19);
  }
}

TEST(Draw, BlueBaseLevelSetsTheThreeLineColours) {
  for (int16_t r : {0, 29}) {
    Forced forced("wave", r);
    yextest::RunOnMachine(
        [] {
      IntroStart();
      WaveSetUp();
        },
        DefaultConfig());
    const uint8_t* p = model::TheAdapter.palette;
    EXPECT_EQ(p[3 * 30 + 2], r);
    EXPECT_EQ(p[3 * 31 + 2], r + 10);
    EXPECT_EQ(p[3 * 32 + 2], r + 20);
    EXPECT_EQ(p[3 * 32], 0);
    EXPECT_EQ(p[3 * 32 + 1], 0);
  }
}

std::string AnsiOf(yex::ColorMode mode) {
  Forced forced("trail");
  char* buf = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&buf, &size);
  yex::AnsiTextWriter writer(f, mode);
  yex::Machine machine(yex::MakeVirtualClock(), DefaultConfig());
  machine.AddTextSink(&writer);
  machine.ScheduleKey(kSecond, 0x1C0D);
  EXPECT_EQ(machine.Run(), 0);
  // open_memstream sets buf and size when the stream is flushed or closed, so fclose has to come
  // before the string is built. The buffer then belongs to the caller, who frees it.
  std::fclose(f);
  std::string s(buf, size);
  free(buf);
  return s;
}

TEST(AnsiText, WritesTheScreenWithColourChangesAndNoFinalLineEnd) {
  std::string plain = AnsiOf(yex::ColorMode::None);
  EXPECT_EQ(plain.substr(0, 7), "\x1b[2J\x1b[H");
  EXPECT_NE(plain.find("YEX BBS #1 Intro\r\n\r\n"), std::string::npos);
  EXPECT_EQ(plain.substr(plain.size() - 9), "Emulator.");
  EXPECT_EQ(plain.find("\x1b[0"), std::string::npos) << "no colours under NO_COLOR";

  std::string ansi = AnsiOf(yex::ColorMode::Ansi16);
  // One sequence for each of the nine colours. The PC and ANSI number red and blue the other way
  // round, and 1 stands for the bright half: colour 4 becomes 31, colour 9 becomes 1;34.
  for (const char* sgr : {"\x1b[0;1;32;40m", "\x1b[0;1;35;40m", "\x1b[0;1;33;40m", "\x1b[0;31;40m", "\x1b[0;33;40m",
                          "\x1b[0;1;34;40m", "\x1b[0;1;31;40m", "\x1b[0;32;40m", "\x1b[0;1;37;40m"}) {
    EXPECT_NE(ansi.find(sgr), std::string::npos) << sgr + 1;
  }
  EXPECT_EQ(ansi.substr(ansi.size() - 13), "Emulator.\x1b[0m");

  std::string rgb = AnsiOf(yex::ColorMode::TrueColor);
  EXPECT_NE(rgb.find("\x1b[0;38;2;170;85;0;48;2;0;0;0m                            Sysop"), std::string::npos)
      << "brown";
  EXPECT_NE(rgb.find("\x1b[0;38;2;85;255;85;48;2;0;0;0m                              YEX BBS"), std::string::npos);
}

TEST(AnsiText, ColourModeFollowsTheEnvironment) {
  setenv("COLORTERM", "truecolor", 1);
  unsetenv("NO_COLOR");
  EXPECT_EQ(yex::ColorModeFromEnvironment(), yex::ColorMode::TrueColor);
  setenv("COLORTERM", "", 1);
  EXPECT_EQ(yex::ColorModeFromEnvironment(), yex::ColorMode::Ansi16);
  setenv("NO_COLOR", "1", 1);
  setenv("COLORTERM", "24bit", 1);
  EXPECT_EQ(yex::ColorModeFromEnvironment(), yex::ColorMode::None);
  // The variables belong to the whole process, so they are cleared for the tests that follow.
  unsetenv("NO_COLOR");
  unsetenv("COLORTERM");
}

}  // namespace
