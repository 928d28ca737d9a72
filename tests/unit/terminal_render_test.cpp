// The half-block renderer and the key decoder, without a terminal: the
// renderer's output is played into a small terminal model, which must then
// show exactly the frame, however the frames before it went.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include "environment.h"
#include "front/terminal/detail/halfblock.h"
#include "front/terminal/detail/capabilities.h"
#include "front/terminal/detail/key_reader.h"
#include "front/terminal/detail/keys.h"
#include "front/terminal/detail/tty.h"
#include "render/ansi_text.h"
#include "screen/cp437.h"
#include "render/present.h"

namespace {

using yex::term::HalfBlockRenderer;
using yex::term::Palette;

// Just what the renderer sends: cursor position and forward, SGR colours,
// erase, and characters that advance the cursor one cell.
class TerminalModel {
 public:
  TerminalModel(int columns, int rows) : columns_(columns), cells_(size_t(columns * rows)) {}
  struct Cell {
    std::string glyph = " ";
    int64_t fg = -1, bg = -1;
  };
  void Play(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      unsigned char c = (unsigned char)s[i];
      if (c == 0x1b) {
        size_t end = s.find_first_of("HCJmhl", i + 2);
        std::string body = s.substr(i + 2, end - i - 2);
        std::vector<long> p;
        for (size_t a = 0; a <= body.size();) {
          size_t b = body.find(';', a);
          if (b == std::string::npos) b = body.size();
          p.push_back(std::strtol(body.substr(a, b - a).c_str(), nullptr, 10));
          a = b + 1;
        }
        switch (s[end]) {
          case 'H':
            row_ = int(p[0]) - 1;
            column_ = int(p.size() > 1 ? p[1] : 1) - 1;
            break;
          case 'C': column_ += body.empty() ? 1 : int(p[0]); break;
          case 'J':
            for (Cell& cell : cells_) cell = Cell{" ", fg_, bg_};
            break;
          case 'm':
            for (size_t k = 0; k < p.size(); ++k) {
              if (p[k] == 0) fg_ = bg_ = -1;
              if ((p[k] == 38 || p[k] == 48) && p[k + 1] == 2) {
                (p[k] == 38 ? fg_ : bg_) = p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4];
                k += 4;
              } else if (p[k] == 38 || p[k] == 48) {
                (p[k] == 38 ? fg_ : bg_) = p[k + 2];
                k += 2;
              }
            }
            break;
          default: break;  // private modes
        }
        i = end + 1;
        continue;
      }
      size_t len = c < 0x80 ? 1 : 3;
      ASSERT_LT(column_, columns_) << "a character beyond the right edge";
      cells_[size_t(row_ * columns_ + column_)] = Cell{s.substr(i, len), fg_, bg_};
      ++column_;
      i += len;
    }
  }
  // Top and bottom half of a cell.
  std::pair<int64_t, int64_t> Halves(int column, int row) const {
    const Cell& c = cells_[size_t(row * columns_ + column)];
    if (c.glyph == "\xE2\x96\x80") return {c.fg, c.bg};
    if (c.glyph == "\xE2\x96\x84") return {c.bg, c.fg};
    if (c.glyph == "\xE2\x96\x88") return {c.fg, c.fg};
    return {c.bg, c.bg};
  }

 private:
  int columns_;
  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;
  int64_t fg_ = -1, bg_ = -1;
};

struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
  std::vector<uint8_t> palette = std::vector<uint8_t>(768);
  bool blanked = false;
  yex::FrameView View() const { return {pixels.data(), palette.data(), blanked}; }
};

int64_t Black(Palette palette) { return palette == Palette::TrueColor ? 0 : 16; }

// Outside the picture the terminal is black, whatever its own background.
void ExpectBlackBorders(const TerminalModel& t, const HalfBlockRenderer& r, Palette palette) {
  const auto& l = r.layout();
  int wrong = 0;
  for (int row = 0; row < l.rows; ++row) {
    for (int column = 0; column < l.columns; ++column) {
      bool inside = row >= l.top && row < l.top + l.cellRows() && column >= l.left && column < l.left + l.width;
      if (inside) continue;
      auto [top, bottom] = t.Halves(column, row);
      wrong += top != Black(palette) || bottom != Black(palette);
    }
  }
  EXPECT_EQ(wrong, 0) << l.columns << "x" << l.rows;
}

void ExpectShows(const TerminalModel& t, const HalfBlockRenderer& r) {
  const auto& l = r.layout();
  const auto& px = r.Pixels();
  int wrong = 0;
  for (int r = 0; r < l.cellRows(); ++r) {
    const int y = r * l.pixelsPerCell, lower = y + l.pixelsPerCell - 1;
    for (int x = 0; x < l.width; ++x) {
      auto [top, bottom] = t.Halves(l.left + x, l.top + r);
      wrong += top != px[size_t(y * l.width + x)] || bottom != px[size_t(lower * l.width + x)];
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(TerminalLayout, KeepsFourToThreeInTheMiddle) {
  struct Case {
    int columns, rows, width, height, left, top;
  };
  for (const Case& c : {Case{160, 50, 133, 100, 13, 0}, Case{80, 25, 67, 50, 6, 0}, Case{100, 30, 80, 60, 10, 0},
                        Case{40, 50, 40, 30, 0, 17}, Case{1, 1, 1, 0, 0, 1}, Case{400, 150, 400, 300, 0, 0}}) {
    auto l = yex::term::LayoutFor(c.columns, c.rows);
    EXPECT_EQ(l.width, c.width) << c.columns << "x" << c.rows;
    EXPECT_EQ(l.height, c.height) << c.columns << "x" << c.rows;
    EXPECT_EQ(l.left, c.left) << c.columns << "x" << c.rows;
    if (c.height > 0) {
      EXPECT_EQ(l.top, c.top) << c.columns << "x" << c.rows;
    }
  }
}

// 4:3 on the screen for the cells the terminal has: 6x13 (xterm's default
// font, alacritty, kitty), 7x15, and one pixel to a cell without UTF-8.
TEST(TerminalLayout, KeepsFourToThreeForTheCellsShape) {
  using yex::term::Glyphs;
  struct Case {
    int columns, rows;
    Glyphs glyphs;
    double cellAspect;
    int width, height, left, top;
  };
  for (const Case& c :
       {Case{80, 25, Glyphs::HalfBlocks, 13.0 / 6, 72, 50, 4, 0},
        Case{160, 50, Glyphs::HalfBlocks, 13.0 / 6, 144, 100, 8, 0},
        Case{40, 50, Glyphs::HalfBlocks, 13.0 / 6, 40, 28, 0, 18},
        Case{80, 25, Glyphs::HalfBlocks, 15.0 / 7, 71, 50, 4, 0}, Case{80, 25, Glyphs::Spaces, 2.0, 67, 25, 6, 0},
        Case{80, 25, Glyphs::Spaces, 13.0 / 6, 72, 25, 4, 0}, Case{40, 50, Glyphs::Spaces, 2.0, 40, 15, 0, 17}}) {
    auto l = yex::term::LayoutFor(c.columns, c.rows, c.glyphs, c.cellAspect);
    std::string name = std::to_string(c.columns) + "x" + std::to_string(c.rows) + " at " + std::to_string(c.cellAspect);
    EXPECT_EQ(l.width, c.width) << name;
    EXPECT_EQ(l.height, c.height) << name;
    EXPECT_EQ(l.left, c.left) << name;
    EXPECT_EQ(l.top, c.top) << name;
    // On the screen, within a cell of 4:3.
    double shown = l.width / (double(l.cellRows()) * c.cellAspect);
    EXPECT_NEAR(shown, 4.0 / 3.0, 4.0 / 3.0 / std::min(l.width, l.cellRows())) << name;
  }
}

TEST(TerminalLayout, CellShapeFromThePixelsTheTerminalReports) {
  struct Case {
    int columns, rows, xpixel, ypixel;
    double aspect;
  };
  for (const Case& c :
       {Case{80, 25, 480, 325, 13.0 / 6}, Case{160, 50, 1280, 800, 2.0}, Case{80, 24, 560, 360, 15.0 / 7},
        Case{80, 25, 0, 0, 2.0},          // tmux, and terminals that do not say
        Case{80, 25, 640, 0, 2.0},        // half an answer
        Case{80, 25, 80, 25, 2.0},        // a pixel to a cell is no font
        Case{80, 25, 4000, 100, 2.0}}) {  // wider than tall
    EXPECT_DOUBLE_EQ(yex::term::CellAspect(c.columns, c.rows, c.xpixel, c.ypixel), c.aspect)
        << c.xpixel << "x" << c.ypixel;
  }
}

// Random changes, small and large, in both palettes, with half blocks and
// with spaces, at sizes smaller and larger than the frame and for cells of
// another shape: the terminal always ends up showing the frame, an unchanged
// frame costs nothing, and a one-pixel change costs little.
TEST(HalfBlockRenderer, TheTerminalShowsEveryFrame) {
  using yex::term::Glyphs;
  struct Size {
    int columns, rows;
    double cellAspect;
  };
  for (auto [palette, glyphs] :
       {std::pair{Palette::TrueColor, Glyphs::HalfBlocks}, std::pair{Palette::Cube256, Glyphs::HalfBlocks},
        std::pair{Palette::TrueColor, Glyphs::Spaces}}) {
    for (auto [columns, rows, cellAspect] :
         {Size{160, 50, 2.0}, Size{80, 25, 2.0}, Size{37, 11, 2.0}, Size{400, 150, 2.0}, Size{80, 25, 13.0 / 6}}) {
      std::mt19937 random(7);
      HalfBlockRenderer renderer(palette, glyphs);
      renderer.Resize(columns, rows, cellAspect);
      TerminalModel terminal(columns, rows);
      Frame f;
      for (auto& v : f.palette) v = uint8_t(random() % 64);
      for (auto& v : f.pixels) v = uint8_t(random() % 4);
      for (int n = 0; n < 12; ++n) {
        if (n % 3 == 0) {
          for (int k = 0; k < 500; ++k) f.pixels[random() % 64000] = uint8_t(random() % 16);
        } else if (n % 3 == 1) {
          f.palette[random() % 48] = uint8_t(random() % 64);
        } else {
          for (int k = 0; k < 64000; k += 1 + int(random() % 7)) f.pixels[size_t(k)] = uint8_t(random());
        }
        f.blanked = n == 5;
        std::string out;
        renderer.Render(f.View(), out);
        terminal.Play(out);
        ExpectShows(terminal, renderer);
        // A cell of one colour is a space in that colour: a full block
        // would show the background at its edges in some fonts.
        EXPECT_EQ(out.find("\xE2\x96\x88"), std::string::npos);
        // Without UTF-8, nothing but ASCII.
        if (glyphs == Glyphs::Spaces) {
          EXPECT_EQ(std::count_if(out.begin(), out.end(), [](char ch) { return (unsigned char)ch >= 0x80; }), 0);
        }
        if (n == 0) ExpectBlackBorders(terminal, renderer, palette);
        std::string again;
        renderer.Render(f.View(), again);
        EXPECT_EQ(again, "");
      }
      // Blanked: all black.
      f.blanked = true;
      std::string out;
      renderer.Render(f.View(), out);
      terminal.Play(out);
      for (uint32_t code : renderer.Pixels()) EXPECT_EQ(code, palette == Palette::TrueColor ? 0u : 16u);
      // One pixel of a black frame: one cell, a cursor move and a colour.
      f.blanked = false;
      std::fill(f.pixels.begin(), f.pixels.end(), 0);
      std::fill(f.palette.begin(), f.palette.end(), 0);
      f.palette[3] = 63;
      out.clear();
      renderer.Render(f.View(), out);
      terminal.Play(out);
      f.pixels[100 * 320 + 160] = 1;
      out.clear();
      renderer.Render(f.View(), out);
      terminal.Play(out);
      ExpectShows(terminal, renderer);
      EXPECT_LT(out.size(), 48u) << columns << "x" << rows;
    }
  }
}

TEST(HalfBlockRenderer, AveragesTheAreaItCovers) {
  // Columns of black and white, two source pixels each, at a quarter of the
  // width: each output pixel covers four source columns, half white.
  HalfBlockRenderer renderer(Palette::TrueColor);
  renderer.Resize(80, 30);  // 80x60 half-block pixels
  Frame f;
  f.palette[3] = f.palette[4] = f.palette[5] = 63;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) f.pixels[size_t(y * 320 + x)] = uint8_t(x / 2 % 2);
  std::string out;
  renderer.Render(f.View(), out);
  for (uint32_t code : renderer.Pixels()) EXPECT_EQ(code, 0x808080u);
}

// Along one axis, how much of source pixel j output pixel i covers, and in
// how many parts a whole output pixel is counted: scaling down, the overlap
// of [i*from, (i+1)*from) with [j*to, (j+1)*to) out of `from`; scaling up,
// the source pixel under the output pixel's centre.
struct Axis {
  int from, to;
  long Weight(int i, int j) const {
    if (to > from) return j == int(long(2 * i + 1) * from / (2L * to)) ? 1 : 0;
    long lo = std::max(long(i) * from, long(j) * to), hi = std::min(long(i + 1) * from, long(j + 1) * to);
    return hi > lo ? hi - lo : 0;
  }
  long Parts() const { return to > from ? 1 : from; }
  // The first and last source pixel that output pixel i may cover.
  std::pair<int, int> Span(int i) const {
    if (to > from) return {0, from - 1};  // Weight picks the one
    return {int(long(i) * from / to), int(std::min<long>(from - 1, (long(i + 1) * from - 1) / to))};
  }
};

// How many of the renderer's pixels are not the area-weighted mean of what
// they cover in `f`, rounded to nearest.
int WrongMeans(const HalfBlockRenderer& renderer, Palette palette, const Frame& f) {
  const auto& l = renderer.layout();
  const Axis ax{320, l.width}, ay{200, l.height};
  const long parts = ax.Parts() * ay.Parts();
  int wrong = 0;
  for (int y = 0; y < l.height; ++y) {
    for (int x = 0; x < l.width; ++x) {
      long sum[3] = {0, 0, 0};
      const auto [top, bottom] = ay.Span(y);
      const auto [left, right] = ax.Span(x);
      for (int j = top; j <= bottom; ++j) {
        const long wy = ay.Weight(y, j);
        for (int i = left; wy != 0 && i <= right; ++i) {
          const long w = wy * ax.Weight(x, i);
          const uint8_t* rgb = f.palette.data() + 3 * f.pixels[size_t(j * 320 + i)];
          for (int k = 0; k < 3; ++k) sum[k] += w * yex::Level8(rgb[k]);
        }
      }
      uint8_t v[3];
      for (int k = 0; k < 3; ++k) v[k] = uint8_t((sum[k] + parts / 2) / parts);
      const uint32_t expected = palette == Palette::TrueColor ? uint32_t(v[0]) << 16 | uint32_t(v[1]) << 8 | v[2]
                                                              : uint32_t(yex::term::NearestXterm256(v[0], v[1], v[2]));
      wrong += renderer.Pixels()[size_t(y * l.width + x)] != expected;
    }
  }
  return wrong;
}

// Every pixel the area-weighted mean of what it covers, rounded to nearest,
// at sizes that scale down, up, each axis its own way, by whole and uneven
// steps, one pixel to a cell and two; and so again after pixels change
// under the same colours (only what they lie under is worked out again: at
// the edges, between two output pixels, one byte of a word) and after the
// colours change.
TEST(HalfBlockRenderer, EachPixelIsTheRoundedMeanOfWhatItCovers) {
  using yex::term::Glyphs;
  struct Case {
    int columns, rows;
    Glyphs glyphs;
    Palette palette;
  };
  const Case cases[] = {
      {160, 50, Glyphs::HalfBlocks, Palette::TrueColor},  {80, 25, Glyphs::HalfBlocks, Palette::TrueColor},
      {37, 11, Glyphs::HalfBlocks, Palette::TrueColor},   {1, 1, Glyphs::HalfBlocks, Palette::TrueColor},
      {400, 150, Glyphs::HalfBlocks, Palette::TrueColor}, {500, 90, Glyphs::HalfBlocks, Palette::TrueColor},
      {250, 120, Glyphs::HalfBlocks, Palette::TrueColor}, {133, 67, Glyphs::Spaces, Palette::TrueColor},
      {160, 50, Glyphs::HalfBlocks, Palette::Cube256},    {97, 200, Glyphs::Spaces, Palette::Cube256},
  };
  const std::pair<int, int> changes[] = {{0, 0},     {319, 0}, {0, 199}, {319, 199}, {160, 100},
                                         {161, 101}, {7, 50},  {8, 50},  {12, 3},    {313, 198}};
  for (const Case& c : cases) {
    std::mt19937 random(11);
    Frame f;
    for (auto& v : f.palette) v = uint8_t(random() % 64);
    for (auto& v : f.pixels) v = uint8_t(random());
    HalfBlockRenderer renderer(c.palette, c.glyphs);
    renderer.Resize(c.columns, c.rows);
    std::string out;
    renderer.Render(f.View(), out);
    const std::string size = std::to_string(c.columns) + "x" + std::to_string(c.rows);
    EXPECT_EQ(WrongMeans(renderer, c.palette, f), 0) << size;
    for (auto [x, y] : changes) f.pixels[size_t(y * 320 + x)] = uint8_t(f.pixels[size_t(y * 320 + x)] + 1);
    renderer.Render(f.View(), out);
    EXPECT_EQ(WrongMeans(renderer, c.palette, f), 0) << size << ", pixels changed";
    f.palette[3 * f.pixels[0]] = uint8_t((f.palette[3 * f.pixels[0]] + 9) % 64);
    renderer.Render(f.View(), out);
    EXPECT_EQ(WrongMeans(renderer, c.palette, f), 0) << size << ", colours changed";
  }
}

TEST(Xterm256, NearestEntry) {
  EXPECT_EQ(yex::term::NearestXterm256(0, 0, 0), 16);
  EXPECT_EQ(yex::term::NearestXterm256(255, 255, 255), 231);
  EXPECT_EQ(yex::term::NearestXterm256(255, 0, 0), 196);
  EXPECT_EQ(yex::term::NearestXterm256(128, 128, 128), 244);  // the grey ramp is nearer than the cube
  EXPECT_EQ(yex::term::Xterm256Rgb(244), 0x808080u);
}

TEST(KeyDecoder, TakesOneKeyWhole) {
  struct Case {
    std::string bytes;
    uint16_t keystroke;
  };
  for (const Case& c : {Case{"a", 0x1E61}, Case{"A", 0x1E41}, Case{"\r", 0x1C0D}, Case{" ", 0x3920},
                        Case{"\x7f", 0x0E08}, Case{"\x01", 0x1E01}, Case{"\x1b[A", 0x4800}, Case{"\x1b[D", 0x4B00},
                        Case{"\x1bOP", 0x3B00}, Case{"\x1b[15~", 0x3F00}, Case{"\x1b[1;5C", 0x4D00},
                        Case{"\x1bx", 0x2D00}, Case{"\xC3\xA9", 0x003F}, Case{"\xE2\x82\xAC", 0x003F}}) {
    yex::term::KeyDecoder d;
    std::optional<uint16_t> key;
    for (size_t i = 0; i < c.bytes.size(); ++i) {
      EXPECT_FALSE(key) << "a key before its last byte";
      key = d.Feed(uint8_t(c.bytes[i]));
    }
    ASSERT_TRUE(key) << c.bytes;
    EXPECT_EQ(*key, c.keystroke) << c.bytes;
    EXPECT_FALSE(d.Pending());
  }
}

TEST(KeyDecoder, EscapeAloneIsAKeyAfterAPause) {
  yex::term::KeyDecoder d;
  EXPECT_FALSE(d.Feed(0x1b));
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.Timeout(), std::optional<uint16_t>(0x011B));
  EXPECT_FALSE(d.Timeout());
}

// The key reader on a pipe, its clock given: an Escape becomes a key once
// its wait is over, however many times the reader is served meanwhile; bytes
// after the key stay unread.
class KeyReaderTest : public ::testing::Test {
 protected:
  ~KeyReaderTest() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  void Type(const std::string& bytes) { ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Serves the reader as the terminal's thread does: a byte whenever one waits.
  void ServeAt(std::chrono::milliseconds t) {
    for (int i = 0; i < 8 && reader_.wanted(); ++i) reader_.Service(Waiting(), t0_ + t);
  }
  bool Waiting() {
    pollfd p{fds_[0], POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }
  static std::array<int, 2> MakePipe() {
    std::array<int, 2> fds{-1, -1};
    EXPECT_EQ(pipe(fds.data()), 0);
    return fds;
  }
  std::array<int, 2> fds_ = MakePipe();  // before the reader, which reads its first end
  std::vector<uint16_t> keys_;
  yex::term::KeyReader reader_{fds_[0], [this](uint16_t k) { keys_.push_back(k); }};
  yex::term::KeyReader::Clock::time_point t0_ = yex::term::KeyReader::Clock::now();
};

TEST_F(KeyReaderTest, EscapeIsAKeyWhenItsWaitIsOverByTheClock) {
  using namespace std::chrono_literals;
  Type("\x1b");
  ServeAt(0ms);
  EXPECT_EQ(reader_.TimeoutMs(t0_ + 10ms), 30);
  // Woken again and again by frames before the wait is over.
  for (auto t : {5ms, 10ms, 20ms, 39ms}) ServeAt(t);
  EXPECT_TRUE(keys_.empty());
  ServeAt(40ms);
  EXPECT_EQ(keys_, std::vector<uint16_t>{0x011B});
  EXPECT_FALSE(reader_.wanted());
  EXPECT_EQ(reader_.TimeoutMs(t0_ + 50ms), -1);
}

TEST_F(KeyReaderTest, TakesOneKeyAndLeavesTheRest) {
  using namespace std::chrono_literals;
  struct Case {
    std::string typed;
    uint16_t key;
    std::string left;
  };
  for (const Case& c : {Case{"echo", 0x1265, "cho"}, Case{"\x1b[Aecho", 0x4800, "echo"},
                        Case{"\x1b"
                             "xecho",
                             0x2D00, "echo"}}) {
    keys_.clear();
    reader_ = yex::term::KeyReader(fds_[0], [this](uint16_t k) { keys_.push_back(k); });
    Type(c.typed);
    ServeAt(0ms);
    EXPECT_EQ(keys_, std::vector<uint16_t>{c.key}) << c.typed;
    char rest[16] = {};
    ssize_t n = read(fds_[0], rest, sizeof rest);
    EXPECT_EQ(std::string(rest, size_t(std::max<ssize_t>(n, 0))), c.left) << c.typed;
  }
}

// What the text writer sends for console operations, to a terminal of the
// given size (none: not a terminal).
struct Console {
  yex::ColorMode mode = yex::ColorMode::None;
  int columns = 0, rows = 0;  // the terminal's
  int textColumns = 80;       // the console's
  yex::TextChars chars = yex::TextChars::Utf8;
  std::string Run(const std::function<void(yex::TextSink&)>& ops) const {
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&buf, &size);
    {
      yex::AnsiTextWriter writer(f, mode, chars);
      if (columns > 0) writer.FitTo(columns, rows);
      writer.OnTextMode(uint8_t(textColumns), 25);
      ops(writer);
      writer.Finish();
    }
    std::fclose(f);
    std::string s(buf, size);
    free(buf);
    return s;
  }
};

void Write(yex::TextSink& sink, const std::string& text, uint8_t attribute = 0x07) {
  for (char ch : text) {
    if (ch == '\n') {
      sink.OnConsole(::ConsoleLineEnd, 0, attribute);
    } else {
      sink.OnConsole(::ConsoleChar, uint8_t(ch), attribute);
    }
  }
}

TEST(AnsiText, BrightIsBoldAndBackgroundZeroIsBlack) {
  using yex::ColorMode;
  struct Case {
    uint8_t attribute;
    ColorMode mode;
    std::string sgr;
  };
  for (const Case& c :
       {Case{0x0A, ColorMode::Ansi16, "\x1b[0;1;32;40m"}, Case{0x04, ColorMode::Ansi16, "\x1b[0;31;40m"},
        Case{0x1F, ColorMode::Ansi16, "\x1b[0;1;37;44m"}, Case{0x8E, ColorMode::Ansi16, "\x1b[0;1;33;40;5m"},
        Case{0x00, ColorMode::Ansi16, "\x1b[0;30;40m"}, Case{0x08, ColorMode::Ansi16, "\x1b[0;1;30;40m"},
        Case{0x07, ColorMode::TrueColor, "\x1b[0;38;2;170;170;170;48;2;0;0;0m"}, Case{0x07, ColorMode::None, ""}}) {
    EXPECT_EQ(yex::AttributeSgr(c.attribute, c.mode), c.sgr) << int(c.attribute);
  }
}

// On a terminal the clear first pushes what the screen showed into the
// scrollback, then paints the screen in the clear's background.
TEST(AnsiText, TheClearKeepsTheScreenInTheScrollback) {
  const std::string feeds = "\r" + std::string(24, '\n');
  auto clear = [](yex::TextSink& sink) { sink.OnConsole(::ConsoleClear, 0, 0x07); };
  EXPECT_EQ((Console{yex::ColorMode::Ansi16, 80, 24}.Run(clear)),
            "\x1b[0m" + feeds + "\x1b[0;37;40m\x1b[H\x1b[J\x1b[0m");
  EXPECT_EQ((Console{yex::ColorMode::None, 80, 24}.Run(clear)), feeds + "\x1b[H\x1b[J");
  // Not a terminal: a plain clear.
  EXPECT_EQ((Console{yex::ColorMode::None}.Run(clear)), "\x1b[2J\x1b[H");
}

// A row is cut at the terminal's edge; the console's own wrap ends a row
// where the console's width ends, as a DOS screen does.
TEST(AnsiText, RowsEndWhereTheScreenEnds) {
  struct Case {
    int columns, textColumns;
    std::string typed, shown;
  };
  for (const Case& c :
       {Case{10, 80, "abcdefghijklmno\nxyz", "abcdefghij\r\nxyz"}, Case{80, 8, "abcdefghij", "abcdefgh\r\nij"},
        Case{8, 8, "abcdefgh\nx", "abcdefgh\r\n\r\nx"}, Case{80, 80, "abc\n\nd", "abc\r\n\r\nd"}}) {
    std::string out = Console{yex::ColorMode::None, c.columns, 25, c.textColumns}.Run([&](yex::TextSink& sink) {
      sink.OnConsole(::ConsoleClear, 0, 0x07);
      Write(sink, c.typed);
    });
    size_t start = out.find("\x1b[J");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(out.substr(start + 3), c.shown) << c.typed;
  }
}

// Without UTF-8 every byte of code page 437 goes out as one printable ASCII
// character, its nearest: the row keeps its columns.
TEST(AnsiText, AsciiWhereTheLocaleIsNotUtf8) {
  for (int b = 0; b < 256; ++b) {
    char c = yex::Cp437ToAscii(uint8_t(b));
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << b;
    if (b >= 0x20 && b <= 0x7E) {
      EXPECT_EQ(c, char(b)) << b;
    }
  }
  struct Case {
    std::string cp437, ascii;
  };
  const Case cases[] = {
      {"\xC9\xCD\xBB\xBA\xC8\xCD\xBC", "+-+|+-+"},  // double box lines
      {"\xDA\xC4\xC2\xB3\xC5\xD9", "+-+|++"},       // single ones
      {"\xB0\xB1\xB2\xDB", ":%##"},                 // shades, the full block
      {"Gr\x81\xE1"
       "e \x84\x94\x8E\x99\x82",
       "Gruse aoAOe"},                              // accents off, sharp s as s
      {"\x01\x03\x10\x1A\x1B\x7F\xFF", "o*>><^ "},  // glyphs, never control characters
  };
  for (const Case& c : cases) {
    std::string out = Console{yex::ColorMode::None, 80, 25, 80, yex::TextChars::Ascii}.Run([&](yex::TextSink& sink) {
      sink.OnConsole(::ConsoleClear, 0, 0x07);
      Write(sink, c.cp437);
    });
    size_t start = out.find("\x1b[J");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(out.substr(start + 3), c.ascii) << c.ascii;
  }
}

// The environment as a test sets it, and as it was afterwards.
using yextest::Environment;

TEST(TerminalCapabilities, Utf8FromTheLocaleTheCLibraryWouldTake) {
  struct Case {
    const char *all, *ctype, *lang;
    bool utf8;
  };
  for (const Case& c :
       {Case{nullptr, nullptr, "en_US.UTF-8", true}, Case{nullptr, nullptr, "C.utf8", true},
        Case{nullptr, nullptr, "de_DE.utf-8@euro", true}, Case{nullptr, "UTF-8", nullptr, true},
        Case{"C", nullptr, "en_US.UTF-8", false}, Case{"", "C.UTF-8", "C", true}, Case{nullptr, nullptr, "C", false},
        Case{nullptr, nullptr, "en_US.ISO-8859-1", false}, Case{nullptr, nullptr, "POSIX", false},
        Case{nullptr, nullptr, nullptr, false}, Case{nullptr, nullptr, "en_US.UTF-16", false}}) {
    Environment env({{"LC_ALL", c.all}, {"LC_CTYPE", c.ctype}, {"LANG", c.lang}});
    EXPECT_EQ(yex::TextCharsFromLocale(), c.utf8 ? yex::TextChars::Utf8 : yex::TextChars::Ascii);
    EXPECT_EQ(yex::term::Utf8Locale(), c.utf8)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(TerminalCapabilities, NoTermOrADumbOneCannotShowTheIntro) {
  for (auto [term, fit] :
       {std::pair{"xterm-256color", true}, std::pair{"screen", true}, std::pair{"linux", true},
        std::pair{"dumb", false}, std::pair{"", false}, std::pair<const char*, bool>{nullptr, false}}) {
    Environment env({std::pair<const char*, const char*>{"TERM", term}});
    EXPECT_EQ(yex::term::TerminalUnfit().empty(), fit) << (term ? term : "(unset)");
  }
}

}  // namespace
