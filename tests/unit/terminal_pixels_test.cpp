// The pixel modes without a terminal: what the sixel and kitty renderers
// send is played into small models of a sixel terminal and a kitty one,
// which must then show exactly the frame scaled (nearest neighbour, 4:3 in
// the middle, black around it), however the frames before it went; and the
// terminal's answers to the graphics query, as the terminals give them.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "environment.h"
#include "front/terminal/detail/byte_budget.h"
#include "front/terminal/detail/renderer.h"
#include "front/terminal/detail/capabilities.h"
#include "front/terminal/detail/graphics_query.h"
#include "front/terminal/detail/keys.h"
#include "front/terminal/detail/kitty.h"
#include "front/terminal/detail/sixel.h"
#include "render/present.h"

namespace {

using yex::term::CellSize;
using yex::term::PixelLayout;
using yex::term::TerminalShape;

struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
  std::vector<uint8_t> palette = std::vector<uint8_t>(768);
  bool blanked = false;
  yex::FrameView View() const { return {pixels.data(), palette.data(), blanked}; }
  uint32_t Rgb(int x, int y) const {
    if (blanked) return 0;
    const uint8_t* c = &palette[3 * size_t(pixels[size_t(y * 320 + x)])];
    return uint32_t(yex::Level8(c[0])) << 16 | uint32_t(yex::Level8(c[1])) << 8 | yex::Level8(c[2]);
  }
};

// The text area's pixels as a terminal shows them; -1 where nothing was ever
// drawn (not even the clear).
class PixelScreen {
 public:
  // What a terminal paints where a sixel image leaves pixels out, when it
  // ignores transparency as mlterm and Konsole do: the background, which is
  // not the black the screen was cleared to.
  static constexpr int64_t kBackground = 0x203040;

  PixelScreen(int columns, int rows, int cellWidth, int cellHeight)
      : columns_(columns),
        rows_(rows),
        cw_(cellWidth),
        ch_(cellHeight),
        pixels_(size_t(columns * cellWidth) * size_t(rows * cellHeight), -1) {}
  int width() const { return columns_ * cw_; }
  int height() const { return rows_ * ch_; }
  int64_t At(int x, int y) const { return pixels_[size_t(y) * size_t(width()) + size_t(x)]; }
  void Set(int x, int y, int64_t rgb) {
    ASSERT_TRUE(x >= 0 && x < width() && y >= 0 && y < height()) << "a pixel off the screen at " << x << "," << y;
    pixels_[size_t(y) * size_t(width()) + size_t(x)] = rgb;
  }
  void Clear() { std::fill(pixels_.begin(), pixels_.end(), int64_t(0)); }

  // Plays what was sent; the sequences a pixel terminal acts on, and the
  // private modes ignored.
  void Play(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      ASSERT_EQ(s[i], '\x1b') << "text where only sequences were expected, at " << i;
      const char kind = s[i + 1];
      if (kind == '[') {
        size_t end = s.find_first_not_of("0123456789;?", i + 2);
        std::string body = s.substr(i + 2, end - i - 2);
        if (s[end] == 'H') {
          row_ = std::atoi(body.c_str()) - 1;
          column_ = std::atoi(body.substr(body.find(';') + 1).c_str()) - 1;
        } else if (s[end] == 'J') {
          ASSERT_EQ(background_, 0) << "cleared in another colour than black";
          Clear();
        } else if (s[end] == 'm') {
          background_ = body == "0;40" || body == "40" ? 0 : -1;
        }
        i = end + 1;
      } else if (kind == 'P') {
        size_t end = s.find("\x1b\\", i);
        Sixel(s.substr(i + 2, end - i - 2));
        i = end + 2;
      } else if (kind == '_') {
        size_t end = s.find("\x1b\\", i);
        Apc(s.substr(i + 2, end - i - 2));
        i = end + 2;
      } else {
        FAIL() << "unexpected sequence at " << i;
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
  }

  // What kitty's graphics commands left: the image where it was placed.
  void Compose() {
    if (!image_.width) return;
    for (int y = 0; y < image_.height; ++y) {
      for (int x = 0; x < image_.width; ++x) {
        const int64_t p = image_.pixels[size_t(y * image_.width + x)];
        if (p >= 0) Set(imageX_ + x, imageY_ + y, p);  // a transparent pixel shows what is under it
      }
    }
  }

  int images() const { return image_.width > 0; }
  // As mlterm and Konsole draw: every pixel of a sixel image's declared
  // rectangle painted, the background where it draws nothing; and (mlterm)
  // every cell it touches.
  bool ignoresTransparency = false;
  // As Konsole draws: kitty's edits in place (a=f) not drawn at all.
  bool ignoresEdits = false;
  // As Konsole keeps: the data of an image deleted with its data (a=d,d=I),
  // which a placement by its id (a=p) shows again.
  bool keepsDeleted = false;
  size_t sixels = 0;        // sixel images drawn
  size_t edits = 0;         // kitty edits in place
  size_t placements = 0;    // kitty images placed (a=T)
  size_t deletes = 0;       // kitty images deleted with their data
  size_t graphics = 0;      // kitty commands
  size_t longestChunk = 0;  // the longest payload of one kitty command
  bool reachedLastRow = false;

 private:
  struct Image {
    int width = 0, height = 0;
    std::vector<int64_t> pixels;
  };

  void Sixel(const std::string& body) {
    ++sixels;
    ASSERT_EQ(body.substr(0, 6), "0;1;0q") << "not transparent, or pixels not one to one";
    std::map<int, int64_t> registers;  // private to this image
    int64_t colour = -1;
    const int left = column_ * cw_, top = row_ * ch_;
    int x = 0, band = 0;
    for (size_t i = 6; i < body.size();) {
      auto number = [&] {
        size_t end = body.find_first_not_of("0123456789", i);
        int n = std::atoi(body.substr(i, end - i).c_str());
        i = end;
        return n;
      };
      const char c = body[i++];
      if (c == '"') {
        EXPECT_EQ(number(), 1);
        ++i;
        EXPECT_EQ(number(), 1);
        ++i;
        const int w = number();
        ++i;
        const int h = number();
        if (ignoresTransparency) {
          for (int y = top; y < top + h; ++y) {
            for (int x = left; x < left + w; ++x) Set(x, y, kBackground);
          }
          if (top + h > (rows_ - 1) * ch_) reachedLastRow = true;
        }
        declaredRight_ = left + w;
        declaredBottom_ = top + h;
      } else if (c == '#') {
        const int reg = number();
        if (i < body.size() && body[i] == ';') {
          ++i;
          EXPECT_EQ(number(), 2) << "colour not in RGB";
          int64_t rgb = 0;
          for (int k = 0; k < 3; ++k) {
            ++i;
            const int percent = number();
            EXPECT_LE(percent, 100);
            rgb = rgb << 8 | std::lround(percent * 255.0 / 100.0);
          }
          registers[reg] = rgb;
        } else {
          ASSERT_TRUE(registers.count(reg)) << "register " << reg << " used before this image defined it";
          colour = registers[reg];
        }
      } else if (c == '$') {
        x = 0;
      } else if (c == '-') {
        x = 0;
        band += 6;
      } else if (c == '!') {
        const int count = number();
        Sixels(body[i++], count, left, top, band, colour, x);
      } else {
        Sixels(c, 1, left, top, band, colour, x);
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
    if (ignoresTransparency) KeepByTheCell(left, top);
  }

  // mlterm keeps images by the cell: a cell an image touches shows that
  // image only, the background where the image does not reach.
  void KeepByTheCell(int left, int top) {
    const int x1 = std::min(declaredRight_, width()), y1 = std::min(declaredBottom_, height());
    if (x1 <= left || y1 <= top) return;
    for (int cy = top / ch_ * ch_; cy < y1; cy += ch_) {
      for (int cx = left / cw_ * cw_; cx < x1; cx += cw_) {
        for (int y = cy; y < std::min(cy + ch_, height()); ++y) {
          for (int x = cx; x < std::min(cx + cw_, width()); ++x) {
            if (x < left || x >= x1 || y < top || y >= y1) Set(x, y, kBackground);
          }
        }
      }
    }
  }

  void Sixels(char c, int count, int left, int top, int band, int64_t colour, int& x) {
    ASSERT_TRUE(c >= '?' && c <= '~') << "not a sixel: " << int(c);
    const int bits = c - '?';
    for (int n = 0; n < count; ++n, ++x) {
      for (int k = 0; k < 6; ++k) {
        if (!(bits >> k & 1)) continue;
        ASSERT_GE(colour, 0) << "a sixel before any colour";
        const int y = top + band + k;
        // An image that reaches the last row makes the terminal scroll;
        // Konsole counts the last band whole, rows without a pixel too.
        if (top + band + 5 >= (rows_ - 1) * ch_) reachedLastRow = true;
        EXPECT_TRUE(left + x < declaredRight_ && y < declaredBottom_) << "a pixel outside the image's rectangle";
        Set(left + x, y, colour);
      }
    }
  }

  static std::map<std::string, std::string> Keys(const std::string& control) {
    std::map<std::string, std::string> keys;
    for (size_t at = 0; at < control.size();) {
      size_t end = control.find(',', at);
      if (end == std::string::npos) end = control.size();
      std::string kv = control.substr(at, end - at);
      keys[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
      at = end + 1;
    }
    return keys;
  }

  static std::vector<uint8_t> Unpack(const std::string& base64, size_t size, bool compressed = true) {
    std::vector<uint8_t> bytes;
    uint32_t v = 0;
    int bits = 0;
    for (char c : base64) {
      if (c == '=') break;
      const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      v = v << 6 | uint32_t(std::string(digits).find(c));
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        bytes.push_back(uint8_t(v >> bits));
      }
    }
    if (!compressed) {
      EXPECT_EQ(bytes.size(), size);
      bytes.resize(size);
      return bytes;
    }
    std::vector<uint8_t> out(size);
    uLongf outSize = uLongf(size);
    EXPECT_EQ(uncompress(out.data(), &outSize, bytes.data(), uLong(bytes.size())), Z_OK);
    EXPECT_EQ(outSize, size);
    return out;
  }

  void Apc(const std::string& body) {
    ASSERT_EQ(body[0], 'G');
    ++graphics;
    const size_t semi = body.find(';');
    auto keys = Keys(body.substr(1, semi == std::string::npos ? std::string::npos : semi - 1));
    const std::string payload = semi == std::string::npos ? "" : body.substr(semi + 1);
    longestChunk = std::max(longestChunk, payload.size());
    EXPECT_EQ(keys["q"], "2") << "a command the terminal would answer into the input";
    if (!pending_.empty()) {
      // A continuation: only q and m.
      EXPECT_EQ(keys.size(), 2u);
      data_ += payload;
      if (keys["m"] == "0") Finish();
      return;
    }
    pending_ = keys;
    data_ = payload;
    if (keys["m"] != "1") Finish();
  }

  void Finish() {
    auto keys = pending_;
    pending_.clear();
    EXPECT_EQ(keys["i"], std::to_string(yex::term::kKittyImageId));
    const std::string action = keys["a"];
    if (action == "d") {
      EXPECT_EQ(keys["d"], "I") << "deleted without its data";
      image_ = Image{};
      if (!keepsDeleted) stored_ = Image{};
      ++deletes;
      return;
    }
    if (action == "p") {
      // A placement of the data under the id, where there is any.
      if (!stored_.width) return;
      image_ = stored_;
      imageX_ = column_ * cw_;
      imageY_ = row_ * ch_;
      return;
    }
    if (action == "t") {
      // Data only, unpacked RGBA: it replaces the data under the id.
      EXPECT_EQ(keys["f"], "32");
      EXPECT_EQ(keys.count("o"), 0u);
      const int w = std::atoi(keys["s"].c_str()), h = std::atoi(keys["v"].c_str());
      const std::vector<uint8_t> rgba = Unpack(data_, size_t(w) * size_t(h) * 4, false);
      stored_ = Image{w, h, std::vector<int64_t>(size_t(w) * size_t(h))};
      for (size_t i = 0; i < stored_.pixels.size(); ++i) {
        const uint8_t* p = &rgba[4 * i];
        stored_.pixels[i] = p[3] == 0 ? -1 : int64_t(p[0]) << 16 | int64_t(p[1]) << 8 | p[2];
      }
      return;
    }
    EXPECT_EQ(keys["f"], "24");
    EXPECT_EQ(keys["o"], "z");
    const int w = std::atoi(keys["s"].c_str()), h = std::atoi(keys["v"].c_str());
    std::vector<uint8_t> rgb = Unpack(data_, size_t(w) * size_t(h) * 3);
    auto colour = [&](int x, int y) {
      const uint8_t* p = &rgb[3 * (size_t(y) * size_t(w) + size_t(x))];
      return int64_t(p[0]) << 16 | int64_t(p[1]) << 8 | p[2];
    };
    if (action == "T") {
      // Konsole keeps the data of an image not deleted with it: one placed
      // again under its id must come after the old one is deleted.
      EXPECT_FALSE(images()) << "a second image while the first is kept";
      ++placements;
      EXPECT_EQ(keys["C"], "1") << "the cursor moved by the placement";
      image_ = Image{w, h, std::vector<int64_t>(size_t(w) * size_t(h))};
      imageX_ = column_ * cw_ + std::atoi(keys["X"].c_str());
      imageY_ = row_ * ch_ + std::atoi(keys["Y"].c_str());
      EXPECT_LT(std::atoi(keys["X"].c_str()), cw_);
      EXPECT_LT(std::atoi(keys["Y"].c_str()), ch_);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image_.pixels[size_t(y * w + x)] = colour(x, y);
      stored_ = image_;
    } else {
      ASSERT_EQ(action, "f");
      ASSERT_TRUE(images());
      EXPECT_EQ(keys["r"], "1") << "a new frame, not the image edited";
      EXPECT_EQ(keys.count("m"), 0u) << "an edit in chunks, which kitty 0.26 loses";
      ++edits;
      if (ignoresEdits) return;
      const int x0 = std::atoi(keys["x"].c_str()), y0 = std::atoi(keys["y"].c_str());
      ASSERT_LE(x0 + w, image_.width);
      ASSERT_LE(y0 + h, image_.height);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image_.pixels[size_t((y0 + y) * image_.width + x0 + x)] = colour(x, y);
      stored_ = image_;
    }
  }

  int columns_, rows_, cw_, ch_;
  std::vector<int64_t> pixels_;
  int row_ = 0, column_ = 0;
  int background_ = -1;
  std::map<std::string, std::string> pending_;
  std::string data_;
  Image image_;   // as placed
  Image stored_;  // the data under the id
  int imageX_ = 0, imageY_ = 0;
  int declaredRight_ = 0, declaredBottom_ = 0;  // the sixel image's rectangle
};

// The 4:3 rectangle of a screen that takes `usableRows` of its rows, as a
// user would measure it: the largest that fits, in the middle.
struct Expected {
  int width, height, left, top;
};
Expected ExpectedLayout(int width, int height, int maxWidth = 0, int maxHeight = 0) {
  double w = std::min(double(width), height * 4.0 / 3.0);
  if (maxWidth > 0) w = std::min(w, double(maxWidth));
  if (maxHeight > 0) w = std::min(w, maxHeight * 4.0 / 3.0);
  int ew = int(std::lround(w)), eh = int(std::lround(w * 3.0 / 4.0));
  ew = std::min(ew, width);
  eh = std::min(eh, height);
  return {ew, eh, (width - ew) / 2, (height - eh) / 2};
}

// Within `tolerance` of each other in every channel; -1 is no colour.
bool Near(int64_t a, int64_t b, int tolerance) {
  if (a < 0 || b < 0) return a == b;
  for (int shift : {16, 8, 0}) {
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  }
  return true;
}

// Every pixel of the screen: the frame's pixel under its centre inside the
// picture (within `tolerance` levels: sixel has percentages), black
// outside it.
void ExpectShows(const PixelScreen& screen, const Frame& frame, const Expected& e, int tolerance) {
  int wrong = 0, first = -1;
  for (int y = 0; y < screen.height() && wrong < 1000; ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      int64_t want = 0;
      if (x >= e.left && x < e.left + e.width && y >= e.top && y < e.top + e.height) {
        const int sx = int((x - e.left + 0.5) * 320 / e.width), sy = int((y - e.top + 0.5) * 200 / e.height);
        want = frame.Rgb(sx, sy);
      }
      if (!Near(screen.At(x, y), want, tolerance)) {
        if (first < 0) first = y * screen.width() + x;
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "first wrong at " << first % screen.width() << "," << first / screen.width();
}

// Each form, played into the terminal it is for: the transparent sixel
// bands and kitty's edits into terminals that draw them (xterm, kitty), the
// opaque bands into one that ignores transparency and the whole images
// into one that ignores edits (mlterm, Konsole).
enum class Mode { Sixel, Kitty, SixelOpaque, KittyWhole };
bool IsSixel(Mode mode) { return mode == Mode::Sixel || mode == Mode::SixelOpaque; }
const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::Sixel: return "Sixel";
    case Mode::Kitty: return "Kitty";
    case Mode::SixelOpaque: return "SixelOpaque";
    default: return "KittyWhole";
  }
}

std::unique_ptr<yex::term::PixelRenderer> MakeRenderer(Mode mode, CellSize fallback, int maxW = 0, int maxH = 0) {
  if (IsSixel(mode)) {
    auto sixel = std::make_unique<yex::term::SixelRenderer>(fallback, maxW, maxH);
    sixel->SetOpaque(mode == Mode::SixelOpaque);
    return sixel;
  }
  auto kitty = std::make_unique<yex::term::KittyRenderer>(fallback, maxW, maxH);
  kitty->SetWhole(mode == Mode::KittyWhole);
  return kitty;
}

// The terminal each form is for.
PixelScreen ScreenFor(Mode mode, int columns, int rows, int cellWidth, int cellHeight) {
  PixelScreen screen(columns, rows, cellWidth, cellHeight);
  screen.ignoresTransparency = mode == Mode::SixelOpaque;
  screen.ignoresEdits = mode == Mode::KittyWhole;
  return screen;
}

struct PixelCase {
  Mode mode;
  int columns, rows, cellWidth, cellHeight;
  bool reportsPixels;  // TIOCGWINSZ's pixel fields, or only the answers
  int maxWidth = 0, maxHeight = 0;
};

class PixelRenderers : public ::testing::TestWithParam<PixelCase> {};

// Random frames, small changes, whole-palette changes (a fade), a blank,
// changes at the picture's very edges, an unchanged frame, a frame lost
// (Invalidate): the terminal always shows the frame.
TEST_P(PixelRenderers, TheTerminalShowsEveryFrame) {
  const PixelCase& c = GetParam();
  auto renderer = MakeRenderer(c.mode, c.reportsPixels ? CellSize{} : CellSize{c.cellWidth, c.cellHeight}, c.maxWidth,
                               c.maxHeight);
  TerminalShape shape;
  shape.columns = c.columns;
  shape.rows = c.rows;
  if (c.reportsPixels) {
    // A few pixels more than the cells, as xterm's border gives.
    shape.xpixel = c.columns * c.cellWidth + 4;
    shape.ypixel = c.rows * c.cellHeight + 4;
  }
  renderer->Resize(shape);
  // Sixel keeps off the last row, and five rows more, where its last band
  // may run on.
  const int usableHeight = IsSixel(c.mode) ? (c.rows - 1) * c.cellHeight - 5 : c.rows * c.cellHeight;
  const Expected e = ExpectedLayout(c.columns * c.cellWidth, usableHeight, c.maxWidth, c.maxHeight);
  const PixelLayout& l = renderer->layout();
  ASSERT_EQ(l.width, e.width);
  ASSERT_EQ(l.height, e.height);
  ASSERT_EQ(l.left, e.left);
  ASSERT_EQ(l.top, e.top);

  PixelScreen screen = ScreenFor(c.mode, c.columns, c.rows, c.cellWidth, c.cellHeight);
  std::mt19937 random(7);
  Frame frame;
  for (uint8_t& level : frame.palette) level = uint8_t(random() % 64);
  for (uint8_t& p : frame.pixels) p = uint8_t(random() % 16);
  auto step = [&](const char* what) {
    std::string out;
    renderer->Render(frame.View(), out);
    screen.Play(out);
    if (!IsSixel(c.mode)) {
      PixelScreen composed = screen;
      composed.Compose();
      ExpectShows(composed, frame, e, 0);
    } else {
      ExpectShows(screen, frame, e, 2);
    }
    EXPECT_FALSE(screen.reachedLastRow) << what;
    return out.size();
  };
  step("the first frame");
  for (int i = 0; i < 6; ++i) {
    for (int n = 0; n < 40; ++n) frame.pixels[random() % 64000] = uint8_t(random() % 32);
    step("a few pixels");
  }
  for (int i = 0; i < 3; ++i) {
    for (uint8_t& level : frame.palette) level = uint8_t(level * 7 / 8);
    step("a fade's step");
  }
  for (int p : {0, 319, 63680, 63999, 199 * 320 + 160, 160}) {
    frame.pixels[size_t(p)] = uint8_t(frame.pixels[size_t(p)] + 1);
    step("a corner or edge");
  }
  frame.blanked = true;
  step("blanked");
  frame.blanked = false;
  step("back");
  EXPECT_EQ(step("unchanged"), 0u) << "an unchanged frame sends something";
  renderer->Invalidate();
  screen.Clear();
  step("drawn again whole");
  // A terminal made smaller: the screen cleared and the frame drawn whole,
  // the old image gone (the kitty model refuses a second one).
  shape.columns = c.columns * 2 / 3;
  shape.rows = c.rows * 3 / 4;
  if (c.reportsPixels) {
    shape.xpixel = shape.columns * c.cellWidth;
    shape.ypixel = shape.rows * c.cellHeight;
  }
  renderer->Resize(shape);
  {
    PixelScreen smaller = ScreenFor(c.mode, shape.columns, shape.rows, c.cellWidth, c.cellHeight);
    std::string out;
    renderer->Render(frame.View(), out);
    smaller.Play(out);
    const int usable = IsSixel(c.mode) ? (shape.rows - 1) * c.cellHeight - 5 : shape.rows * c.cellHeight;
    const Expected e2 = ExpectedLayout(shape.columns * c.cellWidth, usable, c.maxWidth, c.maxHeight);
    if (!IsSixel(c.mode)) smaller.Compose();
    ExpectShows(smaller, frame, e2, IsSixel(c.mode) ? 2 : 0);
  }
  if (!IsSixel(c.mode)) {
    EXPECT_LE(screen.longestChunk, 4096u);
  }
  if (c.mode == Mode::KittyWhole) {
    EXPECT_EQ(screen.edits, 0u) << "an edit in place, which the terminal does not draw";
    EXPECT_EQ(screen.deletes + 1, screen.placements) << "an image placed again without the old one's data deleted";
  }
}

// Whatever the size: cells of 10x20 (the benchmark's), xterm's 6x13, 9x18
// (kitty), odd ones; small terminals whose picture is smaller than 320x200;
// a largest sixel image; pixels reported with the size or only answered.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PixelRenderers,
    ::testing::Values(
        PixelCase{Mode::Sixel, 160, 50, 10, 20, true}, PixelCase{Mode::Kitty, 160, 50, 10, 20, true},
        PixelCase{Mode::Sixel, 120, 40, 6, 13, true}, PixelCase{Mode::Kitty, 88, 33, 9, 18, true},
        PixelCase{Mode::Sixel, 37, 11, 7, 15, false}, PixelCase{Mode::Kitty, 37, 11, 7, 15, false},
        PixelCase{Mode::Sixel, 30, 12, 8, 16, true}, PixelCase{Mode::Kitty, 20, 9, 5, 11, true},
        PixelCase{Mode::Sixel, 200, 60, 10, 20, true, 1000, 1000}, PixelCase{Mode::Kitty, 200, 30, 10, 20, true},
        PixelCase{Mode::SixelOpaque, 160, 50, 10, 20, true}, PixelCase{Mode::SixelOpaque, 120, 40, 6, 13, true},
        PixelCase{Mode::SixelOpaque, 37, 11, 7, 15, false}, PixelCase{Mode::SixelOpaque, 30, 12, 8, 16, true},
        PixelCase{Mode::SixelOpaque, 200, 60, 10, 20, true, 1000, 1000},
        PixelCase{Mode::KittyWhole, 160, 50, 10, 20, true}, PixelCase{Mode::KittyWhole, 37, 11, 7, 15, false}),
    [](const ::testing::TestParamInfo<PixelCase>& info) {
  const PixelCase& c = info.param;
  return std::string(ModeName(c.mode)) + std::to_string(c.columns) + "x" + std::to_string(c.rows) + "Cells" +
         std::to_string(c.cellWidth) + "x" + std::to_string(c.cellHeight) + (c.reportsPixels ? "" : "Answered") +
         (c.maxWidth ? "Limited" : "");
    });

// The wrapping tmux puts around what it passes on, taken off again.
std::string Unwrapped(const std::string& s) {
  static constexpr char kStart[] = "\x1bPtmux;";
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, sizeof kStart - 1, kStart) != 0) {
      out += s[i++];
      continue;
    }
    for (i += sizeof kStart - 1; i + 1 < s.size(); ++i) {
      if (s[i] == '\x1b' && s[i + 1] == '\\') break;
      if (s[i] == '\x1b') ++i;  // ESC doubled
      out += s[i];
    }
    i += 2;
  }
  return out;
}

// After the run, nothing of the intro's picture is left for a placement by
// its id (as another program might make) to show: in kitty, which lets go of
// a deleted image's data; in Konsole, which keeps it, directly and through
// tmux; and in a terminal not known, which may keep it too.
TEST(KittyEnd, NothingIsLeftToPlaceAgain) {
  struct Case {
    const char* name;
    yex::term::TerminalIdentity identity;
    bool keepsDeleted;  // as the terminal does
    bool tmux;
  };
  for (const Case& c : {Case{"kitty", {"kitty", "0.26.5", "XTVERSION"}, false, false},
                        Case{"Konsole", {"Konsole", "22.12.3", "XTVERSION"}, true, false},
                        Case{"Konsole in tmux", {"Konsole", "22.12.3", "KONSOLE_VERSION=221203"}, true, true},
                        Case{"not known", {}, true, false}}) {
    yex::term::TerminalReport report;
    report.answered = report.kitty = true;
    yex::term::GraphicsContext context;
    context.report = &report;
    context.pixelsKnown = true;
    context.identity = c.identity;
    context.tmux.inside = c.tmux;
    context.tmux.passthrough = c.tmux ? yex::term::Kept::Yes : yex::term::Kept::Unknown;
    const yex::term::GraphicsChoice choice = yex::term::ChooseGraphics(yex::term::GraphicsMode::Auto, context);
    ASSERT_EQ(choice.mode, yex::term::GraphicsMode::Kitty) << c.name;
    ASSERT_EQ(choice.tmuxPassthrough, c.tmux) << c.name;

    yex::term::KittyRenderer renderer(CellSize{});
    renderer.SetWhole(choice.kitty == yex::term::KittyForm::Whole);
    TerminalShape shape;
    shape.columns = 40;
    shape.rows = 15;
    shape.xpixel = 400;
    shape.ypixel = 300;
    renderer.Resize(shape);
    PixelScreen screen(40, 15, 10, 20);
    screen.keepsDeleted = c.keepsDeleted;
    Frame frame;
    frame.palette[0] = 63;  // every pixel red
    std::string out;
    renderer.Render(frame.View(), out);
    screen.Play(out);
    ASSERT_TRUE(screen.images()) << c.name;
    const std::string end = yex::term::KittyDeleteAtEnd(choice.tmuxPassthrough, choice.kittyBlankFirst);
    EXPECT_LT(end.size(), 256u) << c.name << ": longer than the graphics screen's leave modes take";
    screen.Play(c.tmux ? Unwrapped(end) : end);
    EXPECT_FALSE(screen.images()) << c.name;
    screen.Play("\x1b[1;1H\x1b_Gq=2,a=p,i=" YEX_KITTY_IMAGE_ID "\x1b\\");
    screen.Compose();
    int red = 0;
    for (int y = 0; y < screen.height(); ++y) {
      for (int x = 0; x < screen.width(); ++x) red += screen.At(x, y) == 0xFF0000;
    }
    EXPECT_EQ(red, 0) << c.name << ": the picture placed again after the end";
    if (!c.keepsDeleted) {
      EXPECT_EQ(end, yex::term::kKittyDelete) << c.name << ": more than the delete";
    }
  }
}

// A trail-like change (a few pixels in one place) costs a small image, not
// the frame again; a frame that changes nothing costs nothing.
TEST(PixelRenderers, AFewPixelsCostLittle) {
  for (Mode mode : {Mode::Sixel, Mode::Kitty, Mode::SixelOpaque}) {
    auto renderer = MakeRenderer(mode, {});
    TerminalShape shape;
    shape.columns = 160;
    shape.rows = 50;
    shape.xpixel = 1600;
    shape.ypixel = 1000;
    renderer->Resize(shape);
    Frame frame;
    for (int i = 0; i < 768; ++i) frame.palette[size_t(i)] = uint8_t(i % 64);
    for (int i = 0; i < 64000; ++i) frame.pixels[size_t(i)] = uint8_t((i / 320 / 8 + i % 320 / 8) % 16);
    std::string out;
    renderer->Render(frame.View(), out);
    const size_t whole = out.size();
    frame.pixels[100 * 320 + 100] = uint8_t(15 - frame.pixels[100 * 320 + 100]);
    out.clear();
    renderer->Render(frame.View(), out);
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), mode == Mode::SixelOpaque ? 2000u : 600u)
        << ModeName(mode) << ", the whole frame took " << whole;
  }
}

// The VGA's 64 levels to sixel percentages: each the one that comes back
// nearest to the 8-bit level the other front ends show, within 2 levels.
TEST(SixelPercent, NearestToTheLevelShown) {
  for (int level = 0; level < 64; ++level) {
    const int shown = yex::Level8(uint8_t(level));
    const int p = yex::term::SixelPercent(uint8_t(shown));
    auto back = [](int percent) { return std::lround(percent * 255.0 / 100.0); };
    EXPECT_LE(std::abs(back(p) - shown), 2) << level;
    for (int other = 0; other <= 100; ++other) {
      EXPECT_LE(std::abs(p * 255.0 / 100.0 - shown), std::abs(other * 255.0 / 100.0 - shown)) << level;
    }
  }
  EXPECT_EQ(yex::term::SixelPercent(0), 0);
  EXPECT_EQ(yex::term::SixelPercent(255), 100);
}

TEST(KittyBase64, AsTheProtocolTakesIt) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                        Case{"foob", "Zm9vYg=="}, Case{"\xff\xfe\xfd", "//79"}}) {
    std::string out;
    yex::term::AppendBase64(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size(), out);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

// --- the graphics query ----------------------------------------------------

struct Answers {
  const char* name;
  std::string input;
  bool answered, kitty, sixel;
  int registers, sixelWidth, sixelHeight, windowWidth, windowHeight;
  std::string typed;
};

// As the terminals answer (xterm as a VT340, kitty, a VT220-like one that
// knows none of the questions, an XTSMGRAPHICS error), with keys typed
// before, among and after the answers, and a terminal that says nothing.
TEST(ReplyParser, ReadsTheAnswersAndKeepsTheKeys) {
  const std::string xterm = "\x1b[?1;0;256S\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;16;22;28c";
  const std::string kitty = "\x1b_Gi=31;OK\x1b\\\x1b[4;594;792t\x1b[?62;c";
  for (const Answers& a : {
           Answers{"xterm", xterm, true, false, true, 256, 1000, 1000, 0, 0, ""},
           Answers{"kitty", kitty, true, true, false, 0, 0, 0, 792, 594, ""},
           Answers{"a VT220", "\x1b[?62;1;2;6;7;8;9c", true, false, false, 0, 0, 0, 0, 0, ""},
           Answers{"16 registers", "\x1b[?1;0;16S\x1b[?2;3S\x1b[?63;4c", true, false, true, 16, 0, 0, 0, 0, ""},
           Answers{"kitty says no", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;c", true, false, false, 0, 0, 0, 0, 0,
                   ""},
           Answers{"silent", "", false, false, false, 0, 0, 0, 0, 0, ""},
           Answers{"keys before", "ab\x1b[A" + xterm, true, false, true, 256, 1000, 1000, 0, 0, "ab\x1b[A"},
           Answers{"a key among", "\x1b_Gi=31;OK\x1b\\x\x1b[?62;c", true, true, false, 0, 0, 0, 0, 0, "x"},
           Answers{"Alt+x among", "\x1b[?1;0;256S\x1bx\x1b[?63;4c", true, false, true, 256, 0, 0, 0, 0, "\x1bx"},
           Answers{"Escape last", "\x1b", false, false, false, 0, 0, 0, 0, 0, "\x1b"},
       }) {
    yex::term::ReplyParser parser;
    for (char ch : a.input) parser.Feed(ch);
    const auto& r = parser.report();
    EXPECT_EQ(parser.done(), a.answered) << a.name;
    EXPECT_EQ(r.kitty, a.kitty) << a.name;
    EXPECT_EQ(r.sixel, a.sixel) << a.name;
    EXPECT_EQ(r.colourRegisters, a.registers) << a.name;
    EXPECT_EQ(r.sixelWidth, a.sixelWidth) << a.name;
    EXPECT_EQ(r.sixelHeight, a.sixelHeight) << a.name;
    EXPECT_EQ(r.windowWidth, a.windowWidth) << a.name;
    EXPECT_EQ(r.windowHeight, a.windowHeight) << a.name;
    EXPECT_EQ(parser.TakeTyped(), a.typed) << a.name;
  }
}

// The device attributes come last: the parser is done with them, and no
// byte after them is read as an answer.
TEST(ReplyParser, TheQueryEndsWithTheDeviceAttributes) {
  const std::string q = yex::term::GraphicsQuery();
  EXPECT_EQ(q.substr(q.size() - 3), "\x1b[c");
  EXPECT_EQ(q.find("\x1b_Gi=" + std::to_string(yex::term::kQueryImageId) + ","), 0u);
  EXPECT_NE(q.find("a=q"), std::string::npos) << "kitty would store the image";
}

TEST(ChooseGraphics, AutoTakesWhatTheTerminalSaid) {
  using yex::term::GraphicsMode;
  yex::term::TerminalReport kitty, sixel, few, vt220, silent;
  kitty.answered = sixel.answered = few.answered = vt220.answered = true;
  kitty.kitty = true;
  sixel.sixel = few.sixel = true;
  sixel.colourRegisters = 256;
  few.colourRegisters = 16;
  struct Case {
    const char* name;
    GraphicsMode asked;
    std::string noPixels;
    const yex::term::TerminalReport* report;
    bool pixels;
    GraphicsMode mode;
    const char* why;  // a word of what --verbose says
  };
  for (const Case& c : {
           Case{"kitty", GraphicsMode::Auto, "", &kitty, true, GraphicsMode::Kitty, "kitty graphics yes"},
           Case{"sixel", GraphicsMode::Auto, "", &sixel, true, GraphicsMode::Sixel, "256 colour registers"},
           Case{"16 registers", GraphicsMode::Auto, "", &few, true, GraphicsMode::Blocks, "fewer than 256"},
           Case{"registers not said", GraphicsMode::Auto, "", &vt220, true, GraphicsMode::Blocks, "half blocks"},
           Case{"no pixels", GraphicsMode::Auto, "", &kitty, false, GraphicsMode::Blocks, "no size in pixels"},
           Case{"silent", GraphicsMode::Auto, "", &silent, true, GraphicsMode::Blocks, "did not answer"},
           Case{"tmux", GraphicsMode::Auto, "inside tmux", nullptr, true, GraphicsMode::Blocks, "inside tmux"},
           Case{"forced sixel", GraphicsMode::Sixel, "inside tmux", &silent, true, GraphicsMode::Sixel, "sixel"},
           Case{"forced kitty", GraphicsMode::Kitty, "", &silent, false, GraphicsMode::Kitty, "8x16"},
           Case{"forced blocks", GraphicsMode::Blocks, "", nullptr, true, GraphicsMode::Blocks, "blocks"},
       }) {
    auto choice = yex::term::ChooseGraphics(c.asked, c.noPixels, c.report, c.pixels);
    EXPECT_EQ(choice.mode, c.mode) << c.name;
    EXPECT_NE(choice.why.find(c.why), std::string::npos) << c.name << ": " << choice.why;
  }
  // Sixel where the registers are not said: a terminal that has the
  // attribute but not XTSMGRAPHICS (mlterm, foot before 1.x).
  yex::term::TerminalReport quiet = sixel;
  quiet.colourRegisters = 0;
  EXPECT_EQ(yex::term::ChooseGraphics(GraphicsMode::Auto, "", &quiet, true).mode, GraphicsMode::Sixel);
}

// Where auto asks nothing: screen, by its variable or its TERM, and the
// Linux console; tmux is asked, and says what it passes on.
TEST(ChooseGraphics, NoPixelsInsideScreenOrOnTheConsole) {
  struct Case {
    const char *term, *tmux, *sty;
    const char* why;  // a word of it; empty for asking
  };
  for (const Case& c :
       {Case{"xterm-256color", nullptr, nullptr, ""}, Case{"xterm-kitty", nullptr, nullptr, ""},
        Case{"tmux-256color", nullptr, nullptr, ""}, Case{"screen", nullptr, nullptr, "screen"},
        Case{"screen.xterm-256color", nullptr, nullptr, "screen"},
        Case{"xterm-256color", "/tmp/tmux-0/default,1,0", nullptr, ""},
        Case{"xterm-256color", nullptr, "1.pts-0.host", "screen"}, Case{"linux", nullptr, nullptr, "Linux console"}}) {
    yextest::Environment env({{"TERM", c.term}, {"TMUX", c.tmux}, {"STY", c.sty}});
    const std::string why = yex::term::NoPixelsHere();
    if (*c.why == '\0') {
      EXPECT_EQ(why, "") << c.term;
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.term << ": " << why;
    }
  }
}

// Answers that come after we stopped waiting are no keys: the effect goes
// on, and the key after them is taken whole.
TEST(KeyDecoder, LateAnswersAreNoKeys) {
  for (const std::string& answer :
       {std::string("\x1b[?63;1;2;4;6;9;15;16;22;28c"), std::string("\x1b[?1;0;256S"),
        std::string("\x1b[?2;0;1000;1000S"), std::string("\x1b[4;1080;1920t"), std::string("\x1b_Gi=31;OK\x1b\\"),
        std::string("\x1bP>|XTerm(379)\x1b\\"), std::string("\x1b[>41;379;0c"), std::string("\x1b[>24;279;0c"),
        std::string("\x1bP>|Konsole 22.12.3\x1b\\"),
        std::string("\x1b_Gi=31;EINVAL:a long message that runs past sixteen bytes\x1b\\")}) {
    yex::term::KeyDecoder decoder;
    for (char ch : answer) EXPECT_FALSE(decoder.Feed(uint8_t(ch)).has_value()) << answer.substr(1);
    EXPECT_FALSE(decoder.Pending()) << answer.substr(1);
    EXPECT_EQ(decoder.Feed('x'), std::optional<uint16_t>(0x2D78)) << answer.substr(1);
  }
}

// Frames of given sizes, as a renderer that remembers what it was told.
class SizedFrames final : public yex::term::FrameRenderer {
 public:
  void Resize(const TerminalShape&) override {}
  void Invalidate() override {}
  void Render(const yex::FrameView&, std::string& out) override {
    out.append(next, 'x');
    ++rendered;
  }
  void Undo() override { ++undone; }
  size_t next = 0;
  int rendered = 0, undone = 0;
};

// In any second no more than the limit is sent, however large the frames
// (fades drawn whole, then small changes) and however often they come; a
// frame that does not fit is taken back, and a later one goes once the
// bytes of a second before have passed.
TEST(MeteredRenderer, TheBusiestSecondStaysWithinTheLimit) {
  std::mt19937 random(3);
  const size_t limit = 1'000'000;
  auto frames = std::make_unique<SizedFrames>();
  SizedFrames& sizes = *frames;
  yex::term::MeteredRenderer metered(std::move(frames), yex::term::SendWindow(limit));
  Frame frame;
  std::vector<std::pair<double, size_t>> sent;
  int held = 0;
  for (int k = 0; k < 35 * 20; ++k) {
    const double t = k / 35.0;
    sizes.next = k % 200 < 60 ? 150'000 + random() % 150'000 : random() % 20'000;
    std::string out;
    const int undone = sizes.undone;
    if (!metered.Render(frame.View(), t, out, 16)) {
      EXPECT_TRUE(out.empty());
      ++held;
      EXPECT_GE(metered.Retry(t), 0);
      continue;
    }
    EXPECT_EQ(sizes.undone, undone);
    EXPECT_EQ(metered.Retry(t), -1) << "nothing is held back once a frame went";
    sent.emplace_back(t, out.size() + 16);
  }
  EXPECT_GT(held, 0);
  EXPECT_GT(sizes.undone, 0);
  EXPECT_LT(sizes.rendered - int(sent.size()), held) << "every frame held back was drawn first";
  double busiest = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    double sum = 0;
    for (size_t j = i; j < sent.size() && sent[j].first < sent[i].first + 1; ++j) sum += double(sent[j].second);
    busiest = std::max(busiest, sum);
  }
  EXPECT_LE(busiest, double(limit));
  EXPECT_GT(busiest, double(limit) * 0.8) << "it holds back more than it must";
}

TEST(SendWindow, SaysWhenAFrameFits) {
  yex::term::SendWindow window(1000);
  window.Sent(600, 10.0);
  window.Sent(300, 10.5);
  EXPECT_TRUE(window.Room(100, 10.6));
  EXPECT_FALSE(window.Room(200, 10.6));
  EXPECT_NEAR(window.Wait(200, 10.6), 0.4, 1e-9);  // when the 600 leave
  EXPECT_NEAR(window.Wait(800, 10.6), 0.9, 1e-9);  // and the 300
  EXPECT_TRUE(window.Room(200, 11.0));
  EXPECT_TRUE(window.Room(5000, 12.0)) << "a frame larger than the limit goes alone";
}

}  // namespace
