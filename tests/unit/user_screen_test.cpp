// A screen of the user's own at the end of a run: the intro prints it with
// the console, and the text screen is left cell for cell as the file says,
// Ctrl-Break still stopping it after the first row.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "intro/infoscreen.h"
#include "pc/textscreen.h"
#include "render/ansi_text.h"
#include "render/textscreen_render.h"
#include "screen/info_screen.h"
#include "test_support.h"

namespace {

const uint64_t kSecond = yex::kTicksPerSecond;

// Shows `file` as the information screen for the length of a test.
struct UserScreen {
  explicit UserScreen(const std::string& file)
      : screen(yex::ReadInfoScreen({file.begin(), file.end()}, "test.ans")), layout(yex::InfoScreenLayout(screen)) {
    InfoScreenData = layout.data();
  }
  ~UserScreen() { InfoScreenData = nullptr; }
  yex::InfoScreen screen;
  std::vector<uint8_t> layout;
};

yex::MachineConfig Config() {
  yex::MachineConfig c = yextest::DefaultConfig();
  c.effect = yex::Effect::Wave;
  return c;
}

int RunIntro(yex::TextSink* sink = nullptr, bool breakIt = false, yex::MachineConfig config = Config()) {
  yex::Machine machine(yex::MakeVirtualClock(), config);
  machine.captureStdout = true;
  if (sink != nullptr) machine.AddTextSink(sink);
  if (breakIt) {
    machine.ScheduleBreak(kSecond);
  } else {
    machine.ScheduleKey(kSecond, 0x1E61);
  }
  return machine.Run();
}

const model::TextScreen& Screen() { return model::TheTextScreen; }

// Cells the reader made, against what the console left; past the file's
// rows, clear cells.
void ExpectScreenIs(const yex::InfoScreen& s) {
  for (int r = 0; r < yex::kInfoRows; ++r) {
    for (int c = 0; c < yex::kInfoColumns; ++c) {
      uint16_t want = r < s.rows ? s.Cell(r, c) : uint16_t(' ' | s.clearAttribute << 8);
      ASSERT_EQ(Screen().cells[size_t(r) * 80 + size_t(c)], want) << "row " << r + 1 << " column " << c + 1;
    }
  }
}

// Full rows, short rows, empty rows, colours, a coloured clear, 25 rows.
std::string Varied() {
  std::string f = "\x1b[0;44m\x1b[2J\x1b[1;33m" + std::string(80, '\xdb');  // row 1: full, wraps by itself
  f += "\x1b[0;31;47mshort\r\n";                                              // row 2, then a line end
  f += "\r\n";                                                                // row 3 empty
  f += "\x1b[5;41m" + std::string(80, '\xb1');                                // row 4: full, blinking
  f += "\x1b[0m\x1b[25;1H\x1b[32m" + std::string(79, '=');                   // row 25: all but the last cell
  return f;
}

TEST(UserInfoScreen, LeavesTheTextScreenCellForCellAsTheFileSays) {
  UserScreen user(Varied());
  ASSERT_EQ(user.screen.rows, 25);
  ASSERT_EQ(RunIntro(), 0);
  ExpectScreenIs(user.screen);
  EXPECT_EQ(Screen().cursorRow, 24);
  EXPECT_EQ(Screen().cursorColumn, 79);
  EXPECT_FALSE(Screen().brightBackgrounds);
}

TEST(UserInfoScreen, ShortScreensAndTheCursorAfterTheLastRow) {
  struct Case {
    const char* what;
    std::string file;
    int cursorRow, cursorColumn;
  };
  const Case cases[] = {
      {"one row, which still gets its line end", "hello", 1, 0},
      {"three rows, the last one short", "a\r\nb\r\nccc", 2, 3},
      {"a last row that fills the width moves on by itself", "a\r\n" + std::string(80, 'z'), 2, 0},
      {"a file that ends with a line end", "a\r\nbb\r\n", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserScreen user(c.file);
    ASSERT_EQ(RunIntro(), 0);
    ExpectScreenIs(user.screen);
    EXPECT_EQ(Screen().cursorRow, c.cursorRow);
    EXPECT_EQ(Screen().cursorColumn, c.cursorColumn);
  }
}

TEST(UserInfoScreen, CtrlBreakStopsItAfterTheFirstRow) {
  for (const std::string& first : {std::string("\x1b[36mfirst"), "\x1b[36m" + std::string(80, '#'),
                                   std::string("\x1b[36monly")}) {
    SCOPED_TRACE(first);
    bool onlyRow = first.find("only") != std::string::npos;
    UserScreen user(onlyRow ? first : first + "\r\nsecond\r\nthird");
    ASSERT_EQ(RunIntro(nullptr, true), 255);
    EXPECT_EQ(Screen().CharAt(0, 0), first.back() == '#' ? '#' : first[5]);
    EXPECT_EQ(Screen().RowText(1).substr(0, 3), "^C ");
    EXPECT_EQ(Screen().AttributeAt(1, 0), 0x03) << "in the colour the row left";
    EXPECT_EQ(Screen().RowText(2), std::string(80, ' '));
  }
}

TEST(UserInfoScreen, ICEColoursTurnBlinkingOffForTheTextScreen) {
  std::string sauce(128, '\0');
  sauce.replace(0, 7, "SAUCE00");
  sauce[94] = 1;
  sauce[95] = 1;
  sauce[105] = 1;
  UserScreen user("\x1b[5;44mx\x1a" + sauce);
  ASSERT_TRUE(user.screen.brightBackgrounds);
  ASSERT_EQ(RunIntro(), 0);
  EXPECT_TRUE(Screen().brightBackgrounds);
  EXPECT_EQ(Screen().AttributeAt(0, 0), 0x97);
  // Drawn with the bright background (light blue), not blue.
  std::vector<uint32_t> argb;
  int w = 0, h = 0;
  yex::RenderTextScreen(Screen(), false, argb, &w, &h);
  EXPECT_EQ(argb[0], 0xFF5555FFu);
  EXPECT_EQ(yex::AttributeSgr(0x97, yex::ColorMode::Ansi16, true), "\x1b[0;37;104m");
  EXPECT_EQ(yex::AttributeSgr(0x97, yex::ColorMode::Ansi16, false), "\x1b[0;37;44;5m");
}

// The console's text as the terminal gets it: one line end for each row,
// whether the row ended by itself at the last column or with a line end,
// and the characters as UTF-8.
TEST(UserInfoScreen, TheTerminalGetsOneLineEndARowAndUtf8) {
  UserScreen user(std::string(80, '\xdb') + "b\xb0\r\nc");
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  yex::AnsiTextWriter writer(out, yex::ColorMode::None);
  ASSERT_EQ(RunIntro(&writer), 0);
  std::fflush(out);
  std::rewind(out);
  std::string text;
  for (int ch; (ch = std::fgetc(out)) != EOF;) text += char(ch);
  std::fclose(out);
  std::string block;
  for (int i = 0; i < 80; ++i) block += "\u2588";
  EXPECT_EQ(text, "\x1b[2J\x1b[H" + block + "\r\nb\u2591\r\nc");
}

}  // namespace
