// A screen of the user's own at the end of a run: the intro prints it with
// the console, and the text screen is left cell for cell as the file says,
// Ctrl-Break still stopping it after the first row.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "intro/infoscreen.h"
#include "pc/options.h"
#include "pc/textscreen.h"
#include "render/ansi_text.h"
#include "render/textscreen_render.h"
#include "screen/info_screen.h"
#include "test_support.h"

namespace {

const uint64_t kSecond = yex::kTicksPerSecond;

// The user's screen of the runs while a UserScreen lives.
const uint8_t* g_userScreen = nullptr;

// Shows `file` as the information screen for the length of a test.
struct UserScreen {
  explicit UserScreen(const std::string& file)
      : screen(yex::ReadInfoScreen({file.begin(), file.end()}, "test.ans")), layout(yex::InfoScreenLayout(screen)) {
    g_userScreen = layout.data();
  }
  ~UserScreen() { g_userScreen = nullptr; }
  yex::InfoScreen screen;
  std::vector<uint8_t> layout;
};

yex::MachineConfig Config() {
  yex::MachineConfig c = yextest::DefaultConfig();
  c.effect = int8_t(yex::EffectNamed("wave"));
  c.infoScreen = g_userScreen;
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
  f += "\x1b[0;31;47mshort\r\n";                                            // row 2, then a line end
  f += "\r\n";                                                              // row 3 empty
  f += "\x1b[5;41m" + std::string(80, '\xb1');                              // row 4: full, blinking
  f += "\x1b[0m\x1b[25;1H\x1b[32m" + std::string(79, '=');                  // row 25: all but the last cell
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
  for (const std::string& first :
       {std::string("\x1b[36mfirst"), "\x1b[36m" + std::string(80, '#'), std::string("\x1b[36monly")}) {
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

namespace {

// Which rows of column 0 (or 7) and which columns of row 0 (or 15) a glyph
// sets: where it meets the neighbouring cell.
std::vector<int> Edge(uint8_t ch, bool vertical, int at) {
  const uint8_t* g = yex::Glyph(ch);
  std::vector<int> set;
  for (int i = 0; i < (vertical ? 16 : 8); ++i) {
    bool on = vertical ? (g[i] & (0x80 >> at)) != 0 : (g[at] & (0x80 >> i)) != 0;
    if (on) set.push_back(i);
  }
  return set;
}

// The box lines of code page 437 meet their neighbours where these do:
// single lines on rows 7-8 and columns 3-4, double ones on rows 6 and 9 and
// columns 2 and 5, so that a frame drawn of them is closed.
TEST(TextFont, BoxLinesJoinTheirNeighbours) {
  struct Box {
    uint8_t ch;
    int up, down, left, right;  // 0 none, 1 single, 2 double
  };
  const Box boxes[] = {
      {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0}, {0xB7, 0, 2, 1, 0},
      {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0}, {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0},
      {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0}, {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1},
      {0xC2, 0, 1, 1, 1}, {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
      {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2}, {0xCB, 0, 2, 2, 2},
      {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2}, {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1},
      {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1}, {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2},
      {0xD6, 0, 2, 0, 1}, {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
  };
  const std::vector<int> kRows[3] = {{}, {7, 8}, {6, 9}};
  const std::vector<int> kColumns[3] = {{}, {3, 4}, {2, 5}};
  for (const Box& b : boxes) {
    SCOPED_TRACE(int(b.ch));
    EXPECT_EQ(Edge(b.ch, true, 0), kRows[b.left]) << "left edge";
    EXPECT_EQ(Edge(b.ch, true, 7), kRows[b.right]) << "right edge";
    EXPECT_EQ(Edge(b.ch, false, 0), kColumns[b.up]) << "top edge";
    EXPECT_EQ(Edge(b.ch, false, 15), kColumns[b.down]) << "bottom edge";
  }
}

TEST(TextFont, ShadesAndBlocksCoverTheirShareOfTheCell) {
  struct Share {
    uint8_t ch;
    int pixels;
  };
  for (Share s : {Share{0xB0, 32}, Share{0xB1, 64}, Share{0xB2, 96}, Share{0xDB, 128}, Share{0xDC, 64}, Share{0xDD, 64},
                  Share{0xDE, 64}, Share{0xDF, 64}}) {
    const uint8_t* g = yex::Glyph(s.ch);
    int n = 0;
    for (int y = 0; y < 16; ++y) n += __builtin_popcount(g[y]);
    EXPECT_EQ(n, s.pixels) << int(s.ch);
  }
  EXPECT_EQ(yex::Glyph(0xDC)[0], 0);
  EXPECT_EQ(yex::Glyph(0xDC)[15], 0xFF);
  EXPECT_EQ(yex::Glyph(0xDD)[3], 0xF0);
  // An accented letter is its letter with the accent above it.
  const uint8_t* e = yex::Glyph('e');
  const uint8_t* eAcute = yex::Glyph(0x82);
  for (int y = 5; y < 16; ++y) EXPECT_EQ(eAcute[y], e[y]) << y;
  EXPECT_NE(eAcute[3], 0);
}

}  // namespace
