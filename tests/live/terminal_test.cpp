// The intro in real terminals: each test runs it in a tmux pane of its own
// and reads the pane as a user would see it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "environment.h"
#include "tmux_pane.h"

namespace {

using namespace std::chrono_literals;

using yextest::Quote;
using yextest::Shell;
using yextest::WaitFor;
std::string ReadFile(const std::string& path) { return yextest::FileText(path); }
const std::string kYexintro = yextest::TestedProgram(YEX_BINARY);

// A colour as tmux reports it: the default, an RGB colour or a 256-colour
// palette entry.
struct Colour {
  enum Kind { Default, Rgb, Indexed } kind = Default;
  uint32_t value = 0;
  bool operator==(const Colour&) const = default;
};

struct Cell {
  std::string glyph = " ";
  Colour fg, bg;
  bool bold = false;
};

// capture-pane -e: text with SGR sequences, one line per row.
std::vector<std::vector<Cell>> ParseCapture(const std::string& text, int columns) {
  std::vector<std::vector<Cell>> grid;
  Colour fg, bg;
  bool bold = false;
  std::vector<Cell> row;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = (unsigned char)text[i];
    if (c == '\n') {
      row.resize(size_t(columns), Cell{" ", Colour{}, bg});
      grid.push_back(row);
      row.clear();
      ++i;
    } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = text.find_first_of("ABCDEFGHJKmsu", i + 2);
      std::string body = text.substr(i + 2, end - i - 2);
      if (text[end] == 'm') {
        std::vector<int> p;
        std::stringstream ss(body);
        std::string item;
        while (std::getline(ss, item, ';')) p.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
        if (p.empty()) p.push_back(0);
        for (size_t k = 0; k < p.size(); ++k) {
          int v = p[k];
          if (v == 0) {
            fg = bg = Colour{};
            bold = false;
          } else if (v == 1 || v == 22) {
            bold = v == 1;
          } else if (v == 39) {
            fg = Colour{};
          } else if (v == 49) {
            bg = Colour{};
          } else if ((v == 38 || v == 48) && k + 1 < p.size()) {
            Colour col;
            if (p[k + 1] == 2 && k + 4 < p.size()) {
              col = {Colour::Rgb, uint32_t(p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4])};
              k += 4;
            } else if (p[k + 1] == 5 && k + 2 < p.size()) {
              col = {Colour::Indexed, uint32_t(p[k + 2])};
              k += 2;
            }
            (v == 38 ? fg : bg) = col;
          } else if (v >= 30 && v <= 37) {
            fg = {Colour::Indexed, uint32_t(v - 30)};
          } else if (v >= 90 && v <= 97) {
            fg = {Colour::Indexed, uint32_t(v - 90 + 8)};
          } else if (v >= 40 && v <= 47) {
            bg = {Colour::Indexed, uint32_t(v - 40)};
          }
        }
      }
      i = end + 1;
    } else {
      size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      row.push_back(Cell{text.substr(i, len), fg, bg, bold});
      i += len;
    }
  }
  return grid;
}

std::string RowText(const std::vector<Cell>& row) {
  std::string s;
  for (const Cell& c : row) s += c.glyph;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The two half-block pixels a cell shows, top and bottom.
std::pair<Colour, Colour> HalfPixels(const Cell& c) {
  if (c.glyph == "\xE2\x96\x80") return {c.fg, c.bg};
  if (c.glyph == "\xE2\x96\x84") return {c.bg, c.fg};
  if (c.glyph == "\xE2\x96\x88") return {c.fg, c.fg};
  return {c.bg, c.bg};
}

uint32_t XtermRgb(uint32_t index) {
  static const int levels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    uint32_t v = 8 + 10 * (index - 232);
    return v << 16 | v << 8 | v;
  }
  if (index < 16) return 0;
  index -= 16;
  return uint32_t(levels[index / 36]) << 16 | uint32_t(levels[index / 6 % 6]) << 8 | uint32_t(levels[index % 6]);
}

// One tmux server and pane per test, with a plain interactive shell that
// prints no prompt, so that the cursor stays where the program left it.
class Pane : public yextest::TmuxPane {
 public:
  Pane(int columns, int rows, const std::string& colorterm) : TmuxPane("yex-terminal-test"), columns_(columns) {
    std::string env = "env -i PATH=/usr/bin:/bin HOME=" + dir() + " TERM=screen LC_ALL=C.UTF-8 PS1= PS2= HISTFILE= ";
    if (!colorterm.empty()) env += "COLORTERM=" + colorterm + " ";
    NewSession(columns, rows, env + "bash --norc --noprofile -i");
    Send("stty -a > " + dir() + "/stty-before");
  }

  bool Graphics() { return Format("#{alternate_on}") == "1"; }
  std::vector<std::vector<Cell>> Screen() { return ParseCapture(Captured("-e -N"), columns_); }

  // Runs the intro on a clear screen (or after `before`), with `env`
  // before it on the command line; its exit code lands in a file.
  void Start(const std::string& args, const std::string& env = "", const std::string& before = "clear") {
    std::remove((dir() + "/rc").c_str());
    Send(before + "; " + env + " " + kYexintro + " --terminal " + args + "; echo $? > " + dir() + "/rc");
  }
  int ExitCode(std::chrono::milliseconds timeout = 20s) {
    std::string path = dir() + "/rc";
    if (!WaitFor([&] { return ReadFile(path).find('\n') != std::string::npos; }, timeout)) return -1;
    return std::atoi(ReadFile(path).c_str());
  }
  // The intro's process: the shell's child.
  int IntroPid() {
    std::string shell = Format("#{pane_pid}");
    DIR* d = opendir("/proc");
    int found = -1;
    while (dirent* e = readdir(d)) {
      std::string stat = ReadFile(std::string("/proc/") + e->d_name + "/stat");
      size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream ss(stat.substr(close + 2));
      std::string state;
      int ppid = 0;
      ss >> state >> ppid;
      // Under qemu-user (an ARM build, tests/live/arm_qemu.sh) the process
      // is the emulator's.
      bool intro = stat.find("(yexintro)") != std::string::npos || stat.find("(qemu-") != std::string::npos;
      if (std::to_string(ppid) == shell && intro) found = std::atoi(e->d_name);
    }
    closedir(d);
    return found;
  }
  bool ModesAsBefore() {
    std::remove((dir() + "/stty-after").c_str());
    Send("stty -a > " + dir() + "/stty-after");
    WaitFor([&] { return !ReadFile(dir() + "/stty-after").empty(); }, 5s);
    std::string before = ReadFile(dir() + "/stty-before"), after = ReadFile(dir() + "/stty-after");
    if (before != after || before.empty())
      std::fprintf(stderr, "stty before:\n%s\nafter:\n%s\n", before.c_str(), after.c_str());
    return before == after && !before.empty();
  }
  // The window's size in pixels, as a terminal that knows its font reports
  // it (tmux itself says 0).
  bool SetPixels(int xpixel, int ypixel) {
    int fd = open(Format("#{pane_tty}").c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return false;
    winsize ws{};
    bool done = ioctl(fd, TIOCGWINSZ, &ws) == 0;
    ws.ws_xpixel = uint16_t(xpixel);
    ws.ws_ypixel = uint16_t(ypixel);
    done = done && ioctl(fd, TIOCSWINSZ, &ws) == 0;
    close(fd);
    return done;
  }
  // Everything the pane's programs write from now on, as it is written.
  std::string Record() {
    std::string path = dir() + "/output";
    Tmux("pipe-pane -t t -o " + Quote("cat > " + path));
    return path;
  }
  // What the pane shows, for a failure's message.
  std::string Text() { return Captured(); }

 private:
  int columns_;
};

// The picture's frame and colours, from the recording tool.
struct Picture {
  std::string frame;  // 64,000 indices, then 768 levels
  uint8_t Index(int x, int y) const { return uint8_t(frame[size_t(y * 320 + x)]); }
  uint32_t Rgb(uint8_t index) const {
    auto level = [&](int c) {
      return uint32_t(std::lround(uint8_t(frame[size_t(64000 + 3 * index + c)]) * 255.0 / 63.0));
    };
    return level(0) << 16 | level(1) << 8 | level(2);
  }
};

Picture LoadPicture() {
  std::string path = std::string(::testing::TempDir()) + "yex-terminal-picture-" + std::to_string(getpid());
  Shell(kYexintro + " dump --effect wave --frames 1 --blue 0 --out " + path);
  Picture p{ReadFile(path)};
  std::remove(path.c_str());
  return p;
}

struct Geometry {
  int columns, rows;
  int width, height, left;  // where the 4:3 picture lies, in pixels and cells
  int perCell = 2;          // pixels to a cell: half blocks, or spaces
};

// The cells whose two half-block pixels each cover source pixels of one
// picture colour (1..15), with the colours they must show.
struct Expected {
  int column, row;
  uint32_t top, bottom;
};

std::vector<Expected> UniformCells(const Picture& picture, const Geometry& g) {
  auto uniform = [&](int x, int y, uint32_t* rgb) {
    int x0 = x * 320 / g.width, x1 = ((x + 1) * 320 + g.width - 1) / g.width;
    int y0 = y * 200 / g.height, y1 = ((y + 1) * 200 + g.height - 1) / g.height;
    uint8_t index = picture.Index(x0, y0);
    if (index == 0 || index > 15) return false;  // the background, or the wave-lines on it
    for (int sy = y0; sy < y1; ++sy)
      for (int sx = x0; sx < x1; ++sx)
        if (picture.Index(sx, sy) != index) return false;
    *rgb = picture.Rgb(index);
    return true;
  };
  std::vector<Expected> cells;
  for (int r = 0; r < g.height / g.perCell; ++r) {
    for (int c = 0; c < g.width; ++c) {
      uint32_t top, bottom;
      if (uniform(c, g.perCell * r, &top) && uniform(c, g.perCell * r + g.perCell - 1, &bottom)) {
        cells.push_back({g.left + c, r, top, bottom});
      }
    }
  }
  return cells;
}

// How many of the expected cells show their colours (within `tolerance`
// a channel, for the 256-colour palette).
size_t Matching(const std::vector<std::vector<Cell>>& screen, const std::vector<Expected>& cells, int tolerance = 0) {
  auto near = [&](const Colour& c, uint32_t want) {
    if (c.kind == Colour::Default) return false;
    uint32_t got = c.kind == Colour::Rgb ? c.value : XtermRgb(c.value);
    if (tolerance == 0) return c.kind == Colour::Rgb && got == want;
    for (int shift : {16, 8, 0})
      if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) > tolerance) return false;
    return true;
  };
  size_t n = 0;
  for (const Expected& e : cells) {
    if (size_t(e.row) >= screen.size()) continue;
    auto [top, bottom] = HalfPixels(screen[size_t(e.row)][size_t(e.column)]);
    n += near(top, e.top) && near(bottom, e.bottom);
  }
  return n;
}

// Black, not the terminal's background, beside the picture (and above and
// below it, where it leaves room).
void ExpectBlackBorders(const std::vector<std::vector<Cell>>& screen, const Geometry& g) {
  const Colour black{Colour::Rgb, 0};
  ASSERT_EQ(screen.size(), size_t(g.rows));
  int wrong = 0;
  for (int row = 0; row < g.rows; ++row) {
    for (int column = 0; column < g.columns; ++column) {
      if (column >= g.left && column < g.left + g.width && row < g.height / g.perCell) continue;
      auto [top, bottom] = HalfPixels(screen[size_t(row)][size_t(column)]);
      wrong += !(top == black) || !(bottom == black);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// `typed`: what the shell echoes after the last row, keys that the intro
// left for it.
void ExpectInformationScreen(Pane& pane, const std::string& typed = "") {
  const std::string last = "                  Also major support for the MSX-Emulator." + typed;
  WaitFor(
      [&] {
    auto s = pane.Screen();
    return s.size() >= 23 && RowText(s[22]) == last;
      },
      3s);
  auto screen = pane.Screen();
  ASSERT_GE(screen.size(), 23u);
  EXPECT_EQ(RowText(screen[0]), "                              YEX BBS #1 Intro");
  EXPECT_EQ(RowText(screen[8]), "                                1.6 Gigabyte");
  EXPECT_EQ(RowText(screen[22]), last) << pane.Text();
  // Light green, light magenta, white, as the VGA shows them.
  EXPECT_EQ(screen[0][30].fg, (Colour{Colour::Rgb, 0x55FF55}));
  EXPECT_EQ(screen[5][14].fg, (Colour{Colour::Rgb, 0xFF55FF}));
  EXPECT_EQ(screen[22][18].fg, (Colour{Colour::Rgb, 0xFFFFFF}));
  // Black, not the terminal's background: on a light one white would vanish.
  for (auto [column, row] : {std::pair{30, 0}, std::pair{0, 0}, std::pair{18, 22}}) {
    EXPECT_EQ(screen[size_t(row)][size_t(column)].bg, (Colour{Colour::Rgb, 0})) << column << "," << row;
  }
  EXPECT_EQ(pane.Format("#{cursor_x},#{cursor_y}"), std::to_string(58 + typed.size()) + ",22");
  EXPECT_EQ(pane.Format("#{alternate_on} #{cursor_flag}"), "0 1");
}

struct Case {
  Geometry geometry;
  const char* effect;
};

class TerminalRun : public ::testing::TestWithParam<Case> {};

// The picture in its colours where the effect leaves it alone, a key that
// ends the effect, a second key left for the shell, the information screen.
TEST_P(TerminalRun, ShowsThePictureThenTheInformationScreen) {
  const Case& c = GetParam();
  static const Picture picture = LoadPicture();
  ASSERT_EQ(picture.frame.size(), 64768u);
  std::vector<Expected> cells = UniformCells(picture, c.geometry);
  ASSERT_GT(cells.size(), 40u);  // enough cells for the comparison to mean something

  Pane pane(c.geometry.columns, c.geometry.rows, "truecolor");
  pane.Start(std::string("--effect ") + c.effect + " --blue 0 --seed 1");
  bool trail = std::string(c.effect) == "trail";
  // The wave-lines run behind the picture, so it shows through the effect;
  // the trail steps its colours, so the picture is checked in the second it
  // is held after the key.
  if (!trail) {
    EXPECT_TRUE(WaitFor([&] { return Matching(pane.Screen(), cells) == cells.size(); }))
        << Matching(pane.Screen(), cells) << " of " << cells.size() << " cells";

    EXPECT_TRUE(pane.Graphics());
    ExpectBlackBorders(pane.Screen(), c.geometry);
    pane.Keys("ab");
  } else {
    ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); }));
    std::this_thread::sleep_for(1500ms);
    pane.Keys("ab");
    EXPECT_TRUE(WaitFor([&] { return Matching(pane.Screen(), cells) == cells.size(); }, 5s))
        << Matching(pane.Screen(), cells) << " of " << cells.size() << " cells";
  }
  ASSERT_EQ(pane.ExitCode(), 0);
  // "b" was typed after the key that ended the effect: it is the shell's.
  ExpectInformationScreen(pane, "b");
  pane.Keys("C-u");
  EXPECT_TRUE(pane.ModesAsBefore());
}

INSTANTIATE_TEST_SUITE_P(Panes, TerminalRun,
                         ::testing::Values(Case{{160, 50, 133, 100, 13}, "wave"},
                                           Case{{160, 50, 133, 100, 13}, "trail"}, Case{{80, 25, 67, 50, 6}, "wave"},
                                           Case{{80, 25, 67, 50, 6}, "trail"}),
                         [](const auto& info) {
  return std::string(info.param.effect) + "_" + std::to_string(info.param.geometry.columns) + "x" +
         std::to_string(info.param.geometry.rows);
});

TEST(Terminal, CtrlCIsCtrlBreak) {
  Pane pane(80, 25, "truecolor");
  pane.Start("--effect wave --seed 1");
  ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); }));
  std::this_thread::sleep_for(1000ms);
  pane.Keys("C-c");
  EXPECT_EQ(pane.ExitCode(), 255);
  auto screen = pane.Screen();
  ASSERT_GE(screen.size(), 3u);
  EXPECT_EQ(RowText(screen[0]), "                              YEX BBS #1 Intro");
  EXPECT_EQ(RowText(screen[1]), "^C");
  EXPECT_EQ(screen[1][0].fg, (Colour{Colour::Rgb, 0x55FF55}));
  EXPECT_EQ(RowText(screen[2]), "");
  EXPECT_EQ(pane.Format("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_TRUE(pane.ModesAsBefore());
}

// Escape alone is a key once nothing follows it, however often frames wake
// the terminal's thread meanwhile.
TEST(Terminal, EscapeAloneEndsTheEffect) {
  Pane pane(80, 25, "truecolor");
  pane.Start("--effect wave --seed 1");
  ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); }));
  std::this_thread::sleep_for(1000ms);
  pane.Keys("Escape");
  EXPECT_TRUE(WaitFor([&] { return !pane.Graphics(); }, 3s)) << "still in the effect 3 s after Escape";
  EXPECT_EQ(pane.ExitCode(), 0);
  ExpectInformationScreen(pane);
}

// What is typed right after Escape is not taken for the rest of an escape
// sequence: the shell gets all of it.
TEST(Terminal, WhatIsTypedAfterEscapeIsTheShells) {
  Pane pane(80, 25, "truecolor");
  pane.Start("--effect wave --seed 1");
  ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); }));
  std::this_thread::sleep_for(1000ms);
  pane.Keys("Escape");
  std::this_thread::sleep_for(200ms);
  pane.Send("echo hello");
  EXPECT_EQ(pane.ExitCode(), 0);
  auto said = [&](const std::string& line) {
    for (auto& row : pane.Screen())
      if (RowText(row) == line) return true;
    return false;
  };
  EXPECT_TRUE(WaitFor([&] { return said("hello"); }, 5s)) << pane.Text();
}

// The 16 colours as ANSI art viewers and BBS terminals read them: bright as
// bold with the eight colours, the background black.
TEST(Terminal, SixteenColoursAreBoldWithTheEight) {
  Pane pane(80, 25, "");
  pane.Start("--effect wave --seed 1");
  ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); }));
  pane.Keys("x");
  ASSERT_EQ(pane.ExitCode(), 0);
  auto screen = pane.Screen();
  ASSERT_GE(screen.size(), 23u);
  struct Case {
    int column, row;
    uint32_t colour;
    bool bold;
  };
  // Light green, brown, light blue, white.
  for (const Case& c : {Case{30, 0, 2, true}, Case{28, 13, 3, false}, Case{31, 16, 4, true}, Case{18, 22, 7, true}}) {
    const Cell& cell = screen[size_t(c.row)][size_t(c.column)];
    EXPECT_EQ(cell.fg, (Colour{Colour::Indexed, c.colour})) << c.column << "," << c.row;
    EXPECT_EQ(cell.bold, c.bold) << c.column << "," << c.row;
    EXPECT_EQ(cell.bg, (Colour{Colour::Indexed, 0})) << c.column << "," << c.row;
  }
}

// What the screen showed before the intro stays in the scrollback, above
// the information screen, in a terminal whose clear does not keep it (as
// xterm's does not).
TEST(Terminal, KeepsWhatTheScreenShowedInTheScrollback) {
  Pane pane(80, 25, "truecolor");
  pane.Tmux("set -w -t t scroll-on-clear off");
  pane.Start("--effect wave --seed 1", "", "seq 1 60");
  ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); }));
  pane.Keys("x");
  ASSERT_EQ(pane.ExitCode(), 0);
  ExpectInformationScreen(pane);
  std::stringstream history(pane.Tmux("capture-pane -p -S - -E - -t t"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(history, line);) lines.push_back(line);
  auto one = std::find(lines.begin(), lines.end(), "1");
  ASSERT_NE(one, lines.end()) << pane.Tmux("capture-pane -p -S - -E - -t t");
  for (int n = 1; n <= 60; ++n, ++one) {
    ASSERT_NE(one, lines.end());
    EXPECT_EQ(*one, std::to_string(n));
  }
}

// In a terminal narrower than 80 columns the information screen is cut at
// the edge, as a window onto the PC's screen, and keeps its rows.
TEST(Terminal, ANarrowTerminalCutsTheRowsAtItsEdge) {
  Pane pane(60, 25, "truecolor");
  pane.Start("--effect wave --seed 1");
  ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); }));
  pane.Keys("x");
  ASSERT_EQ(pane.ExitCode(), 0);
  const std::string last = "                  Also major support for the MSX-Emulator.";
  WaitFor(
      [&] {
    auto s = pane.Screen();
    return s.size() >= 23 && RowText(s[22]) == last;
      },
      3s);
  auto screen = pane.Screen();
  ASSERT_GE(screen.size(), 23u);
  EXPECT_EQ(RowText(screen[0]), "                              YEX BBS #1 Intro");
  EXPECT_EQ(RowText(screen[5]), "              Call our Board: YEX #1, (+99) - (0)55 - 555012");
  EXPECT_EQ(RowText(screen[6]), "                            Online: 24 Hrs a day");
  EXPECT_EQ(RowText(screen[18]), "       YEX / Pale Harbor Review / Velvet Chorus / Corvid / a");
  EXPECT_EQ(RowText(screen[22]), last) << pane.Text();
  EXPECT_EQ(pane.Format("#{cursor_x},#{cursor_y}"), "58,22");
}

// Signals that end the program: the terminal is given back as it was found.
class TerminalSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminalSignal, GivesTheTerminalBack) {
  Pane pane(80, 25, "truecolor");
  pane.Start("--effect trail --seed 1");
  ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); }));
  std::this_thread::sleep_for(1000ms);
  int pid = pane.IntroPid();
  ASSERT_GT(pid, 0);
  kill(pid, GetParam());
  EXPECT_EQ(pane.ExitCode(), 128 + GetParam());
  EXPECT_EQ(pane.Format("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_TRUE(pane.ModesAsBefore());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignal, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGSEGV),
                         [](const auto& info) {
  return std::string(strsignal(info.param)).substr(0, 4) + std::to_string(info.param);
});

TEST(Terminal, CtrlZSuspendsAndFgResumes) {
  Pane pane(80, 25, "truecolor");
  pane.Start("--effect wave --seed 1");
  ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); }));
  std::this_thread::sleep_for(1000ms);
  pane.Keys("C-z");
  ASSERT_TRUE(WaitFor([&] { return !pane.Graphics(); }));
  EXPECT_EQ(pane.Format("#{cursor_flag}"), "1");
  EXPECT_TRUE(pane.ModesAsBefore());
  // The shell goes on with the line once the intro stops, with the status
  // of a job Ctrl-Z stopped (148, as for any program); fg's status is the
  // intro's.
  EXPECT_EQ(pane.ExitCode(), 128 + SIGTSTP) << pane.Text();
  std::remove((pane.dir() + "/rc").c_str());
  pane.Send("fg; echo $? > " + pane.dir() + "/rc");
  ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); }));
  std::this_thread::sleep_for(1200ms);
  pane.Keys("x");
  EXPECT_TRUE(WaitFor([&] { return !pane.Graphics(); }));
  EXPECT_EQ(pane.ExitCode(), 0);
  ExpectInformationScreen(pane);
  EXPECT_TRUE(pane.ModesAsBefore());
}

// A continue the shell had us ignore still takes the terminal back: being
// stopped and going on is the continue, though no signal says so.
TEST(Terminal, FgResumesWithTheContinueIgnored) {
  Pane pane(80, 25, "truecolor");
  pane.Start("--effect wave --seed 1", "", "clear; trap '' CONT");
  ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); }));
  std::this_thread::sleep_for(1000ms);
  pane.Keys("C-z");
  ASSERT_TRUE(WaitFor([&] { return !pane.Graphics(); }));
  EXPECT_EQ(pane.ExitCode(), 128 + SIGTSTP) << pane.Text();
  std::remove((pane.dir() + "/rc").c_str());
  pane.Send("fg; echo $? > " + pane.dir() + "/rc");
  ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); })) << pane.Text();
  std::this_thread::sleep_for(1200ms);
  pane.Keys("x");
  EXPECT_TRUE(WaitFor([&] { return !pane.Graphics(); }));
  EXPECT_EQ(pane.ExitCode(), 0);
  EXPECT_TRUE(pane.ModesAsBefore());
}

TEST(Terminal, FollowsResizes) {
  static const Picture picture = LoadPicture();
  Pane pane(160, 50, "truecolor");
  pane.Start("--effect wave --blue 0 --seed 1");
  ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); }));
  pane.Tmux("resize-window -t t -x 100 -y 30");
  // 100 columns and 60 half-block rows hold 80x60 at 4:3, 10 columns in.
  std::vector<Expected> cells = UniformCells(picture, {100, 30, 80, 60, 10});
  EXPECT_TRUE(WaitFor([&] { return Matching(pane.Screen(), cells) == cells.size(); }))
      << Matching(pane.Screen(), cells) << " of " << cells.size() << " cells";
  pane.Keys("x");
  EXPECT_EQ(pane.ExitCode(), 0);
}

// 6x13 cells (xterm's default font): the picture keeps 4:3 on the screen,
// 72 columns of 50 half-block rows instead of the 67 that square pixels take.
TEST(Terminal, KeepsFourToThreeForTheCellsShape) {
  static const Picture picture = LoadPicture();
  Pane pane(80, 25, "truecolor");
  ASSERT_TRUE(pane.SetPixels(80 * 6, 25 * 13));
  pane.Start("--effect wave --blue 0 --seed 1");
  Geometry geometry{80, 25, 72, 50, 4};
  std::vector<Expected> cells = UniformCells(picture, geometry);
  EXPECT_TRUE(WaitFor([&] { return Matching(pane.Screen(), cells) == cells.size(); }))
      << Matching(pane.Screen(), cells) << " of " << cells.size() << " cells";
  ExpectBlackBorders(pane.Screen(), geometry);
  pane.Keys("x");
  EXPECT_EQ(pane.ExitCode(), 0);
}

TEST(Terminal, Palette256WithoutTrueColor) {
  static const Picture picture = LoadPicture();
  Pane pane(80, 25, "");
  pane.Start("--effect wave --blue 0 --seed 1");
  std::vector<Expected> cells = UniformCells(picture, {80, 25, 67, 50, 6});
  // The nearest of the cube's levels lies at most 48 away.
  EXPECT_TRUE(WaitFor([&] { return Matching(pane.Screen(), cells, 48) == cells.size(); }))
      << Matching(pane.Screen(), cells, 48) << " of " << cells.size() << " cells";
  auto screen = pane.Screen();
  EXPECT_EQ(HalfPixels(screen[size_t(cells[0].row)][size_t(cells[0].column)]).first.kind, Colour::Indexed);
  pane.Keys("x");
  EXPECT_EQ(pane.ExitCode(), 0);
}

TEST(Terminal, OutOfMemoryReportStaysOnTheMainScreen) {
  Pane pane(80, 25, "truecolor");
  pane.Start("--heap 1000");
  EXPECT_EQ(pane.ExitCode(), 203);
  auto screen = pane.Screen();
  bool found = false;
  for (auto& row : screen) found = found || RowText(row).rfind("Runtime error 203 at ", 0) == 0;
  EXPECT_TRUE(found);
  EXPECT_EQ(pane.Format("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_TRUE(pane.ModesAsBefore());
}

// A terminal that cannot move its cursor or show colours gets one line
// and nothing it cannot show, whether asked for or fallen back to.
TEST(Terminal, ADumbTerminalSaysToRecord) {
  for (const char* args : {" --terminal", ""}) {
    Pane pane(80, 25, "truecolor");
    std::string output = pane.Record();
    std::string err = pane.dir() + "/stderr";
    pane.Send("TERM=dumb " + kYexintro + args + " 2>" + err + "; echo $? > " + pane.dir() + "/rc");
    EXPECT_EQ(pane.ExitCode(), 2) << args;
    std::string message = ReadFile(err);
    EXPECT_NE(message.find("TERM=dumb"), std::string::npos) << message;
    EXPECT_NE(message.find("yexintro record"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(ReadFile(output).find("\x1b[?1049h"), std::string::npos) << "the alternate screen";
  }
}

// A locale without UTF-8: the picture in coloured spaces, one pixel to a
// cell, and not one byte that is not ASCII.
TEST(Terminal, WithoutUtf8ThePictureIsColouredSpaces) {
  static const Picture picture = LoadPicture();
  Pane pane(80, 25, "truecolor");
  std::string output = pane.Record();
  pane.Start("--effect wave --blue 0 --seed 1", "LC_ALL=C");
  Geometry geometry{80, 25, 67, 25, 6, 1};
  std::vector<Expected> cells = UniformCells(picture, geometry);
  ASSERT_GT(cells.size(), 40u);
  EXPECT_TRUE(WaitFor([&] { return Matching(pane.Screen(), cells) == cells.size(); }))
      << Matching(pane.Screen(), cells) << " of " << cells.size() << " cells";
  ExpectBlackBorders(pane.Screen(), geometry);
  pane.Keys("ab");
  ASSERT_EQ(pane.ExitCode(), 0);
  ExpectInformationScreen(pane, "b");
  std::string sent = ReadFile(output);
  EXPECT_GT(sent.size(), 10000u);
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](char c) { return (unsigned char)c >= 0x80; }), 0);
}

// A locale without UTF-8 and an information screen of box lines, shades
// and accented letters: each sent as its nearest ASCII, in its column.
TEST(Terminal, WithoutUtf8TheInformationScreenIsAscii) {
  Pane pane(80, 25, "truecolor");
  const std::string info = pane.dir() + "/board.asc";
  std::ofstream(info, std::ios::binary) << "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
                                        << "\xBA Gr\x81\xE1"
                                           "e \xB0\xB1\xB2\xDB \xBA\r\n"
                                        << "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n";
  std::string output = pane.Record();
  pane.Start("--effect wave --seed 1 --info " + info, "LC_ALL=C");
  ASSERT_TRUE(WaitFor([&] { return pane.Graphics(); }));
  pane.Keys("x");
  ASSERT_EQ(pane.ExitCode(), 0);
  auto screen = pane.Screen();
  ASSERT_GE(screen.size(), 3u);
  EXPECT_EQ(RowText(screen[0]), "+------------+") << pane.Text();
  EXPECT_EQ(RowText(screen[1]), "| Gruse :%## |");
  EXPECT_EQ(RowText(screen[2]), "+------------+");
  std::string sent = ReadFile(output);
  EXPECT_NE(sent.find("Gruse"), std::string::npos);
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](char c) { return (unsigned char)c >= 0x80; }), 0);
}

TEST(Terminal, WithoutATerminalSaysToRecord) {
  std::string err = std::string(::testing::TempDir()) + "yex-terminal-stderr-" + std::to_string(getpid());
  for (const char* args : {" --terminal", ""}) {
    int status = std::system(
        ("env -u DISPLAY -u WAYLAND_DISPLAY " + kYexintro + args + " </dev/null >/dev/null 2>" + err).c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
    std::string message = ReadFile(err);
    EXPECT_NE(message.find("yexintro record"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  }
  std::remove(err.c_str());
}

}  // namespace
