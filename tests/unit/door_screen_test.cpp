// What the door draws: the looks it picks for the caller's 16 colours, and
// the bytes that bring a BBS terminal (the model in door_terminal.h) to
// them, in every way the door can draw and at every budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

#include "door_terminal.h"
#include "front/door/detail/colours.h"
#include "front/door/screen.h"
#include "pc/frame.h"
#include "pc/machine.h"
#include "pc/options.h"
#include "render/present.h"

namespace {

using yex::door::Colours;
using yex::door::DoorScreen;
using yex::door::Look;
using yextest::DoorTerminal;
using yextest::TermRgb;

// The frame a run of the intro shows `seconds` in (virtual clock, seed 1,
// the key a little later).
yex::FrameCopy FrameAt(int effect, double seconds) {
  struct Grab final : yex::FrameSink {
    uint64_t at = 0;
    bool got = false;
    yex::FrameCopy copy;
    void OnRetrace(uint64_t k, const yex::FrameView& frame) override {
      if (!got && k >= at) {
        copy.Take(frame);
        got = true;
      }
    }
  } grab;
  grab.at = yex::SecondsToRetraces(seconds);
  yex::IntroOptions intro;
  intro.effect = effect;
  intro.blue = 10;
  intro.seed = 1;
  yex::Machine machine(yex::MakeVirtualClock(), yex::ConfigFor(intro));
  machine.AddFrameSink(&grab);
  machine.ScheduleKey(yex::SecondsToTicks(seconds + 0.05), 0x1C0D);
  machine.Run();
  EXPECT_TRUE(grab.got);
  return grab.copy;
}

TermRgb ToTerm(yex::Rgb c) { return TermRgb{c.r, c.g, c.b}; }

// What a look shows in a half, with the door's colours as `palette` (PC
// order) says.
TermRgb Shows(const Look& look, bool upper, Colours colours, const std::array<yex::Rgb, 16>& palette) {
  if (colours == Colours::TrueColour) return ToTerm(yex::door::Unpack(upper ? look.top : look.bottom));
  const yex::Rgb fg = palette[look.top], bg = palette[look.bottom];
  if (look.shade == 0) return ToTerm(upper ? fg : bg);
  auto mix = [&](uint8_t f, uint8_t b) { return uint8_t((f * look.shade + b * (4 - look.shade) + 2) / 4); };
  return TermRgb{mix(fg.r, bg.r), mix(fg.g, bg.g), mix(fg.b, bg.b)};
}

// Writes the terminal model out as a picture (PPM), 8x16 pixels a cell, for
// looking at what a caller sees: YEX_DOOR_PICTURES=DIR.
void Picture(const DoorTerminal& t, const std::string& name) {
  const char* dir = std::getenv("YEX_DOOR_PICTURES");
  if (dir == nullptr) return;
  std::string path = std::string(dir) + "/" + name + ".ppm";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6 640 400 255\n");
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      int row = y / 16, column = x / 8, cy = y % 16, cx = x % 8;
      uint8_t g = t.Cell(row, column).glyph;
      TermRgb fg = t.Foreground(row, column), bg = t.Background(row, column);
      bool on = g == 0xDB || (g == 0xDF && cy < 8) || (g == 0xDC && cy >= 8) || (g == 0xB0 && (cx + 2 * cy) % 4 == 0) ||
                (g == 0xB1 && (cx + cy) % 2 == 0) || (g == 0xB2 && (cx + 2 * cy) % 4 != 0) ||
                (g > ' ' && g < 0x80 && cx >= 2 && cx < 6 && cy >= 3 && cy < 12);
      TermRgb c = on ? fg : bg;
      std::fputc(c.r, f);
      std::fputc(c.g, f);
      std::fputc(c.b, f);
    }
  }
  std::fclose(f);
}

// Sends the frame to a model terminal until all of it is shown, `budget`
// bytes at a time; returns the bytes of the last send.
std::string ShowFrame(DoorScreen& screen, DoorTerminal& terminal, const yex::FrameView& frame, size_t budget,
                      int* sends = nullptr) {
  screen.SetFrame(frame);
  std::string out;
  for (int n = 1;; ++n) {
    out.clear();
    bool done = screen.Send(budget, out);
    terminal.Feed(out);
    if (done) {
      if (sends != nullptr) *sends = n;
      return out;
    }
    if (n > 100000) {
      ADD_FAILURE() << "the screen never completes";
      return out;
    }
  }
}

// --- the nearest looks -------------------------------------------------

bool Representable(const Look& look) {
  if (look.shade != 0) return look.bottom < 8 && look.top < 16;
  return look.top == look.bottom || look.top < 8 || look.bottom < 8;
}

struct PickCase {
  const char* name;
  yex::Rgb top, bottom;
  std::set<uint32_t> colours;  // the colours the look may use; empty: any
  bool exact;                  // the look shows exactly these two colours
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class NearestLookTest : public testing::TestWithParam<PickCase> {};

TEST_P(NearestLookTest, ComesNearestWithColoursABbsTerminalHas) {
  const PickCase& c = GetParam();
  yex::door::NearestLooks looks(yex::door::VgaTextColours());
  Look look = looks.Pick(c.top, c.bottom);
  EXPECT_TRUE(Representable(look)) << look.top << "/" << look.bottom << " shade " << int(look.shade);
  if (!c.colours.empty()) {
    EXPECT_TRUE(c.colours.count(look.top)) << "top colour " << look.top;
    EXPECT_TRUE(c.colours.count(look.bottom)) << "bottom colour " << look.bottom;
  }
  if (c.exact) {
    EXPECT_EQ(ToTerm(looks.Shows(look, true)), ToTerm(c.top));
    EXPECT_EQ(ToTerm(looks.Shows(look, false)), ToTerm(c.bottom));
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, NearestLookTest,
                         testing::Values(PickCase{"one_text_colour", {85, 255, 85}, {85, 255, 85}, {10}, true},
                                         PickCase{"two_dark_colours", {170, 0, 0}, {0, 0, 170}, {4, 1}, true},
                                         PickCase{"bright_over_dark", {255, 255, 85}, {0, 0, 0}, {14, 0}, true},
                                         PickCase{"dark_over_bright", {0, 0, 0}, {255, 255, 255}, {0, 15}, true},
                                         // Two bright colours cannot both be shown (the background has only
                                         // the dark ones); the look must still be one a terminal can show.
                                         PickCase{"two_bright_colours", {255, 255, 85}, {255, 255, 255}, {}, false},
                                         // The picture's gold is no text colour: brown and yellow mixed.
                                         PickCase{"gold", {227, 194, 0}, {227, 194, 0}, {6, 14}, false},
                                         PickCase{"dark_gold", {162, 130, 0}, {130, 97, 0}, {0, 6, 8, 14}, false},
                                         PickCase{"silver", {194, 194, 194}, {162, 162, 162}, {7, 8, 15}, false},
                                         PickCase{"red", {227, 0, 0}, {227, 0, 0}, {4, 12}, false},
                                         PickCase{"dark_blue", {0, 0, 40}, {0, 0, 40}, {0, 1}, false}),
                         [](const testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

// --- the writer ----------------------------------------------------------

struct WriterCase {
  const char* name;
  Colours colours;
  size_t budget;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class WriterTest : public testing::TestWithParam<WriterCase> {};

// Random looks of the kind each mode draws, some cells left as they were,
// so that the writer moves over gaps, changes colours from bright to dark
// (ANSI-BBS needs a reset for that) and back.
std::array<Look, yex::door::kCells> RandomTarget(std::mt19937& random, Colours colours, yex::door::NearestLooks& looks,
                                                 const std::array<Look, yex::door::kCells>& previous) {
  std::array<Look, yex::door::kCells> target = previous;
  std::uniform_int_distribution<int> byte(0, 255), percent(0, 99);
  for (Look& look : target) {
    if (percent(random) < 40) continue;
    yex::Rgb top{uint8_t(byte(random)), uint8_t(byte(random)), uint8_t(byte(random))};
    yex::Rgb bottom = percent(random) < 30
                          ? top
                          : yex::Rgb{uint8_t(byte(random)), uint8_t(byte(random)), uint8_t(byte(random))};
    look = colours == Colours::TrueColour ? Look{yex::door::Pack(top), yex::door::Pack(bottom), 0}
                                          : looks.Pick(top, bottom);
  }
  return target;
}

TEST_P(WriterTest, BringsTheTerminalToEachTarget) {
  const WriterCase& c = GetParam();
  const bool utf8 = c.colours == Colours::TrueColour;
  std::mt19937 random(7);
  yex::door::NearestLooks looks(yex::door::VgaTextColours());
  yex::door::CellWriter writer(c.colours);
  DoorTerminal terminal(utf8);
  std::array<Look, yex::door::kCells> target{};
  const std::array<yex::Rgb, 16> vga = yex::door::VgaTextColours();
  for (int round = 0; round < 4; ++round) {
    target = RandomTarget(random, c.colours, looks, target);
    for (int n = 0;; ++n) {
      std::string out;
      bool done = writer.Update(target, c.budget, out);
      // A send stops once its budget is spent, on the cell it was writing.
      ASSERT_LE(out.size(), c.budget + 64) << "round " << round;
      terminal.Feed(out);
      if (done) break;
      ASSERT_LT(n, 200000);
    }
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        if (!utf8 && row == 24 && column == 79) {
          // A code page 437 terminal may scroll when its last cell is
          // written; that cell is never written.
          EXPECT_FALSE(terminal.Cell(row, column).written);
          continue;
        }
        const Look& look = target[size_t(row * 80 + column)];
        for (bool upper : {true, false}) {
          ASSERT_EQ(terminal.Half(row, column, upper), Shows(look, upper, c.colours, vga))
              << "round " << round << " row " << row << " column " << column << (upper ? " upper" : " lower");
        }
      }
    }
  }
  EXPECT_EQ(terminal.unknown(), 0);
  EXPECT_EQ(terminal.scrolls(), 0);
  EXPECT_FALSE(terminal.cursorVisible());
  // The same target again costs nothing.
  std::string again;
  EXPECT_TRUE(writer.Update(target, c.budget, again));
  EXPECT_EQ(again, "");
}

INSTANTIATE_TEST_SUITE_P(Modes, WriterTest,
                         testing::Values(WriterCase{"bbs_unlimited", Colours::Bbs16, SIZE_MAX / 2},
                                         WriterCase{"bbs_one_cell_at_a_time", Colours::Bbs16, 1},
                                         WriterCase{"bbs_9600_baud", Colours::Bbs16, 27},
                                         WriterCase{"bbs_115200_baud", Colours::Bbs16, 329},
                                         WriterCase{"truecolour_unlimited", Colours::TrueColour, SIZE_MAX / 2},
                                         WriterCase{"truecolour_small", Colours::TrueColour, 40}),
                         [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

// --- whole frames ----------------------------------------------------------

// The palette entries most of a cell's 4x8 pixels have.
int CellEntry(const yex::FrameCopy& frame, int row, int column, int* share) {
  int counts[256] = {};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) ++counts[frame.pixels[size_t((row * 8 + y) * 320 + column * 4 + x)]];
  }
  int best = int(std::max_element(counts, counts + 256) - counts);
  *share = counts[best];
  return best;
}

// The picture after the fade-in: its gold, silver and red read as
// themselves in the 16 colours.
TEST(DoorScreenTest, ThePictureKeepsItsGoldSilverAndRed) {
  yex::FrameCopy frame = FrameAt(yex::EffectNamed("wave"), 1.5);
  DoorScreen screen(Colours::Bbs16);
  DoorTerminal terminal;
  ShowFrame(screen, terminal, frame.View(), SIZE_MAX / 2);
  Picture(terminal, "picture-bbs16");

  std::set<uint32_t> colours;
  int gold = 0, goldRight = 0, silver = 0, silverRight = 0, red = 0, redRight = 0;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 79; ++column) {
      for (bool upper : {true, false}) colours.insert(terminal.Half(row, column, upper).Packed());
      int share = 0;
      int entry = CellEntry(frame, row, column, &share);
      if (share < 24) continue;  // cells mostly of one colour of the picture only
      TermRgb shown = terminal.Half(row, column, true);
      yex::Rgb want{yex::Level8(frame.palette[size_t(3 * entry)]), yex::Level8(frame.palette[size_t(3 * entry + 1)]),
                    yex::Level8(frame.palette[size_t(3 * entry + 2)])};
      if (entry >= 9 && entry <= 12) {  // the logo's gold
        ++gold;
        goldRight += shown.r > shown.b + 60 && shown.g > shown.b + 30 && shown.r >= shown.g;
      } else if (want.r == want.g && want.g == want.b && want.r > 100) {  // the silver letters
        ++silver;
        silverRight += std::abs(shown.r - shown.g) < 40 && std::abs(shown.g - shown.b) < 40 && shown.r > 60;
      } else if (want.g == 0 && want.r > 100) {  // the red
        ++red;
        redRight += shown.r > 2 * shown.g + 40 && shown.r > 2 * shown.b + 40;
      }
    }
  }
  EXPECT_GE(colours.size(), 8u);
  ASSERT_GT(gold, 100);
  ASSERT_GT(silver, 20);
  ASSERT_GT(red, 5);
  EXPECT_GE(goldRight * 10, gold * 9) << goldRight << " of " << gold << " gold cells";
  EXPECT_GE(silverRight * 10, silver * 9) << silverRight << " of " << silver << " silver cells";
  EXPECT_GE(redRight * 10, red * 9) << redRight << " of " << red << " red cells";
}

// In 24-bit colour each half is the mean of its 4x4 pixels, exactly.
TEST(DoorScreenTest, TrueColourShowsTheMeans) {
  yex::FrameCopy frame = FrameAt(yex::EffectNamed("trail"), 4.0);
  DoorScreen screen(Colours::TrueColour);
  DoorTerminal terminal(true);
  ShowFrame(screen, terminal, frame.View(), SIZE_MAX / 2);
  std::array<yex::Rgb, yex::door::kHalves> halves{};
  yex::door::AverageHalves(frame.View(), halves);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      ASSERT_EQ(terminal.Half(row, column, true), ToTerm(halves[size_t(2 * row * 80 + column)]));
      ASSERT_EQ(terminal.Half(row, column, false), ToTerm(halves[size_t((2 * row + 1) * 80 + column)]));
    }
  }
  EXPECT_EQ(terminal.unknown(), 0);
}

// A frame like the one shown sends nothing; a frame that changes a few
// cells sends those only.
TEST(DoorScreenTest, OnlyWhatChangedIsSent) {
  yex::FrameCopy frame = FrameAt(yex::EffectNamed("wave"), 1.5);
  DoorScreen screen(Colours::Bbs16);
  DoorTerminal terminal;
  std::string first = ShowFrame(screen, terminal, frame.View(), SIZE_MAX / 2);
  EXPECT_GT(first.size(), 2000u);
  EXPECT_EQ(ShowFrame(screen, terminal, frame.View(), SIZE_MAX / 2), "");
  for (int y = 100; y < 108; ++y) {
    for (int x = 160; x < 168; ++x) frame.pixels[size_t(y * 320 + x)] = 15;  // white, 2x1 cells
  }
  std::string changed = ShowFrame(screen, terminal, frame.View(), SIZE_MAX / 2);
  EXPECT_GT(changed.size(), 0u);
  EXPECT_LT(changed.size(), 40u) << changed;
}

// --- the caller's own palette ------------------------------------------

// Colour changes (OSC 4), then a cursor move in the absolute form (CSI
// row;column H), which makes xterm draw the new colours: it draws nothing
// for colour changes alone.
bool OnlyPaletteSequencesAndAMove(const std::string& bytes) {
  size_t i = 0;
  while (bytes.compare(i, 4, "\x1b]4;") == 0) {
    size_t end = bytes.find("\x1b\\", i);
    if (end == std::string::npos) return false;
    i = end + 2;
  }
  if (i == 0 || bytes.compare(i, 2, "\x1b[") != 0 || bytes.back() != 'H') return false;
  return bytes.find_first_not_of("0123456789;", i + 2) == bytes.size() - 1;
}

// A fade changes the terminal's colours and no cell, as the VGA's fades
// changed its colour table and no pixel; each cell shows the colour of the
// entry most of its pixels have.
TEST(DoorScreenTest, FadesChangeTheTerminalsColoursOnly) {
  DoorScreen screen(Colours::Palette);
  DoorTerminal terminal;
  int sends = 0;
  for (double t : {0.4, 0.6, 0.8}) {
    yex::FrameCopy frame = FrameAt(yex::EffectNamed("wave"), t);
    std::string last = ShowFrame(screen, terminal, frame.View(), SIZE_MAX / 2, &sends);
    if (t > 0.4) {
      EXPECT_EQ(sends, 1);
      EXPECT_TRUE(OnlyPaletteSequencesAndAMove(last)) << "at " << t << " s";
      EXPECT_FALSE(last.empty());
    }
    std::array<uint8_t, yex::door::kHalves> majority{};
    yex::door::MajorityHalves(frame.View(), majority);
    auto entry = [&](int half) {
      const uint8_t* c = frame.palette.data() + 3 * majority[size_t(half)];
      return TermRgb{yex::Level8(c[0]), yex::Level8(c[1]), yex::Level8(c[2])};
    };
    // Where two colours that need the background meet, one stands in for
    // the other; every other cell shows its own two entries' colours.
    int right = 0;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 79; ++column) {
        right += terminal.Half(row, column, true) == entry(2 * row * 80 + column) &&
                 terminal.Half(row, column, false) == entry((2 * row + 1) * 80 + column);
      }
    }
    EXPECT_GE(right, 25 * 79 * 95 / 100) << "at " << t << " s";
  }
  Picture(terminal, "palette-fade");
  std::string end;
  screen.Leave(end);
  terminal.Feed(end);
  EXPECT_EQ(terminal.palette(), DoorTerminal::VgaPalette());
  EXPECT_TRUE(terminal.cursorVisible());
}

// The trail's gradient has more colours than the terminal's 16: they are
// shown in the 16 text colours, which the door sets back first.
TEST(DoorScreenTest, TooManyColoursFallBackToTheTextColours) {
  DoorScreen screen(Colours::Palette);
  DoorTerminal terminal;
  ShowFrame(screen, terminal, FrameAt(yex::EffectNamed("wave"), 1.5).View(), SIZE_MAX / 2);
  Picture(terminal, "palette-picture");
  EXPECT_NE(terminal.palette(), DoorTerminal::VgaPalette());
  yex::FrameCopy trail = FrameAt(yex::EffectNamed("trail"), 8.0);
  ShowFrame(screen, terminal, trail.View(), SIZE_MAX / 2);
  Picture(terminal, "palette-trail");
  EXPECT_EQ(terminal.palette(), DoorTerminal::VgaPalette());
  DoorTerminal fresh;
  DoorScreen nearest(Colours::Bbs16);
  ShowFrame(nearest, fresh, trail.View(), SIZE_MAX / 2);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 79; ++column) {
      ASSERT_EQ(terminal.Half(row, column, true), fresh.Half(row, column, true)) << row << "," << column;
      ASSERT_EQ(terminal.Half(row, column, false), fresh.Half(row, column, false)) << row << "," << column;
    }
  }
}

}  // namespace
