// Our reading of ANSI files against ansilove's, Debian's ANSI art renderer,
// which nobody here wrote: both draw a table of small files written for this
// test at 8x16, and every cell's foreground pixels and background pixels must
// have the same colour in both. Each renderer's own font says which pixels of
// a cell are its foreground: ours from the glyph table, ansilove's from a
// drawing of every character in light grey on black.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "pc/machine.h"
#include "pc/options.h"
#include "pc/textscreen.h"
#include "render/textscreen_render.h"
#include "screen/info_screen.h"

namespace fs = std::filesystem;

namespace {

using Mask = std::array<std::array<bool, 8>, 16>;

// Pixels are stored row by row from the top, so pixel (x, y) lies at y * width + x. At does no
// range check: x must be below width and y below height.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
  uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// Runs a command through the shell and returns all it wrote to standard output, NUL bytes
// included, because append is given the length. The exit status is dropped, so callers judge
// success by the output or by the file the command should have made. Paths must arrive already
// quoted.
std::string Sh(const std::string& cmd) {
  std::FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// ImageMagick does the decoding: identify gives the size as text, convert gives bare red, green
// and blue bytes with no header.
Image ReadPng(const std::string& path) {
  Image image;
  std::istringstream size(Sh("identify -format '%w %h' '" + path + "'"));
  size >> image.width >> image.height;
  std::string raw = Sh("convert '" + path + "' -depth 8 rgb:-");
  for (size_t i = 0; i + 2 < raw.size(); i += 3) {
    // The uint8_t casts matter where char is signed: a byte of AAh would otherwise be
    // sign-extended and spill into the other channels. The bytes AA 55 00 become 0xAA5500.
    image.rgb.push_back(uint32_t(uint8_t(raw[i])) << 16 | uint32_t(uint8_t(raw[i + 1])) << 8 | uint8_t(raw[i + 2]));
  }
  // Catches output cut short or in another layout. It is an EXPECT, so the image is still returned
  // after a mismatch.
  EXPECT_EQ(image.rgb.size(), size_t(image.width) * size_t(image.height)) << path;
  return image;
}

// A cell's colours: the one its foreground pixels have and the one its
// background pixels have (0xFF000000 when it has none of them).
struct CellColours {
  uint32_t foreground = 0xFF000000u, background = 0xFF000000u;
  bool mixed = false;  // pixels of one kind in more than one colour
};

// Splits the 8x16 pixels of one cell by the mask and collects one colour for each kind. Row and
// column count from 0, and the image must cover the whole cell. A mask for another character than
// the one drawn usually puts two colours into one kind, which is how a wrong glyph comes to light.
CellColours ColoursOf(const Image& image, int row, int column, const Mask& mask) {
  CellColours c;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      uint32_t pixel = image.At(column * 8 + x, row * 16 + y);
      uint32_t& kind = mask[size_t(y)][size_t(x)] ? c.foreground : c.background;
      // 0xFF000000 can mark "none yet" because the pixels hold 24 bits only, so even black,
      // 0x000000, differs from it.
      if (kind != 0xFF000000u && kind != pixel) c.mixed = true;
      kind = pixel;
    }
  }
  return c;
}

// The top bit of a glyph byte is the leftmost pixel: a row of C0h sets x = 0 and x = 1. Character
// 0 takes the space's glyph.
Mask OurMask(uint8_t ch) {
  Mask m{};
  const uint8_t* g = yex::Glyph(ch == 0 ? ' ' : ch);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) m[size_t(y)][size_t(x)] = (g[y] & (0x80 >> x)) != 0;
  }
  return m;
}

std::string Esc(const std::string& s) { return "\x1b[" + s; }

// Builds the 1Ah that ends the text and the 128-byte SAUCE record after it. Offset 7 is the title,
// 94 and 95 the data type and file type (character, ANSI), 96 the low byte of the width, and 105
// the flags, whose bit 0 means iCE colours. Each replace puts in as many bytes as it takes out;
// another length would shift all the later fields.
std::string Sauce(bool ice) {
  std::string s(128, '\0');
  s.replace(0, 7, "SAUCE00");
  s.replace(7, 9, "Test file");
  s[94] = 1;
  s[95] = 1;
  s[96] = 80;
  s[105] = ice ? 1 : 0;
  return "\x1a" + s;
}

// The description is what a failure prints, through SCOPED_TRACE. The bytes are a std::string
// because the SAUCE cases contain NULs, at which a C string would end.
struct Case {
  const char* what;
  std::string file;
};

std::vector<Case> Cases() {
  std::string palette;
  // One row for each background, 32 columns wide. The leading 0 clears the bold left by the
  // previous "Cd"; the 1 sent alone then adds bold and keeps both colours. Background 4 with
  // foreground 1 gives "0;31;44m", "Ab", "1m", "Cd".
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 8; ++fg) {
      palette += Esc("0;3" + std::to_string(fg) + ";4" + std::to_string(bg) + "m") + "Ab";
      palette += Esc("1m") + "Cd";
    }
    palette += Esc("0m") + "\r\n";
  }
  std::string blocks;
  // The colours follow from the code, so neighbours differ: B0h is 176, giving foreground 176 % 8
  // = 0 and background 22 % 8 = 6.
  for (int ch = 0xB0; ch <= 0xDF; ++ch)
    blocks += Esc("1;3" + std::to_string(ch % 8) + ";4" + std::to_string(ch / 8 % 8) + "m") + char(ch);
  std::string glyphs = Esc("33;44m");
  // Tab, LF, CR, 1Ah and Esc are left out because they act on the reading instead of being drawn.
  // The three loops add 19 + 48 + 31 = 98 characters, so the text also runs past column 80.
  for (int ch : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15, 16, 17, 24, 25, 30, 31, 127}) glyphs += char(ch);
  for (int ch = 0x80; ch < 0xB0; ++ch) glyphs += char(ch);
  for (int ch = 0xE0; ch <= 0xFE; ++ch) glyphs += char(ch);
  return {
      {"every foreground on every background, normal and bold", palette},
      {"bold, reset and the colours that stay", Esc("1;31m") + "red " + Esc("32m") + "green " + Esc("0m") + "grey " +
                                                    Esc("44m") + "on blue" + Esc("1m") + " bold" + Esc("0m") + "\r\n"},
      {"blink without iCE keeps the background dark",
       Esc("5;34;43m") + "blink" + Esc("0m") + " " + Esc("5;1;47m") + "too"},
      {"blink with SAUCE's iCE flag is a bright background",
       Esc("5;34;43m") + "ice" + Esc("0m") + " " + Esc("5;1;40m") + "grey" + Esc("0m") + Sauce(true)},
      {"SAUCE without iCE, the text ending at its 1Ah", Esc("5;42m") + "not ice" + Esc("0m") + Sauce(false)},
      {"cursor position, up, down, forward, back", Esc("5;10H") + Esc("36m") + "here" + Esc("3A") + "up" + Esc("2B") +
                                                       "down" + Esc("4C") + "fwd" + Esc("6D") + "back" + Esc("1;1H") +
                                                       Esc("35m") + "home" + Esc("8;3f") + "f"},
      {"save and restore", "ab" + Esc("s") + Esc("6;6H") + "x" + Esc("u") + Esc("31m") + "c"},
      {"CR LF and LF alone both start a row", "one\r\ntwo\nthree\r\n  four"},
      {"the 80th column moves on, so CR LF after it leaves an empty row",
       Esc("32m") + std::string(80, '=') + "\r\n" + Esc("33m") + std::string(80, '-') + Esc("34m") + "next"},
      {"reverse and back", Esc("1;33;44m") + "norm" + Esc("7m") + "rev" + Esc("27m") + "norm" + Esc("0;7m") + "grey"},
      {"code page 437's shades, boxes and blocks in colours", blocks},
      {"control bytes and the upper half drawn as glyphs", glyphs},
      {"a tab from the first column and from the ninth", "\tx\r\n12345678\ty"},
      {"a whole screen of 25 rows",
       [] {
    std::string s;
    // The last row ends in CR LF too, which takes the cursor below row 25 without anything being
    // written there.
    for (int r = 0; r < 25; ++r) s += Esc("3" + std::to_string(r % 8) + "m") + "row " + std::to_string(r + 1) + "\r\n";
    return s;
       }()},
      };
}

// Gives each test a temporary directory of its own, and skips the test where ansilove cannot be
// found.
class AnsiloveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Sh("command -v ansilove").empty()) GTEST_SKIP() << "ansilove is not installed (scripts/install-deps.sh)";
    // mkdtemp writes the final name over the X's, so this has to be a writable array, not a
    // pointer to a literal.
    char tmpl[] = "/tmp/yex-ansilove-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    // TearDown also runs after a skip, when no directory was made and dir_ is still empty.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  Image Ansilove(const std::string& name, const std::string& bytes) {
    fs::path in = dir_ / name, out = dir_ / (name + ".png");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before ansilove opens it.
    std::ofstream(in, std::ios::binary) << bytes;
    // -S makes ansilove follow the SAUCE record, without which the iCE case would not get its
    // bright backgrounds.
    Sh("ansilove -q -S -o '" + out.string() + "' '" + in.string() + "' >/dev/null 2>&1");
    return ReadPng(out.string());
  }

  // ansilove's glyphs: each character drawn alone in light grey on black.
  std::map<int, Mask> AnsiloveMasks() {
    std::string file;
    for (int ch = 0; ch < 256; ++ch) {
      // These would act instead of being drawn. Their places stay black, so their masks come out
      // all background and only that colour is compared.
      if (ch == '\t' || ch == '\n' || ch == '\r' || ch == 0x1A || ch == 0x1B) continue;
      // A grid of 8 rows by 32 columns, with cursor positions counted from 1. Character 65 goes to
      // "3;2H" and is read back below from x = 8, y = 32.
      file += Esc(std::to_string(ch / 32 + 1) + ";" + std::to_string(ch % 32 + 1) + "H") + char(ch);
    }
    Image image = Ansilove("glyphs.ans", file);
    std::map<int, Mask> masks;
    for (int ch = 0; ch < 256; ++ch) {
      Mask m{};
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) m[size_t(y)][size_t(x)] = image.At(ch % 32 * 8 + x, ch / 32 * 16 + y) == 0xAAAAAA;
      }
      masks[ch] = m;
    }
    return masks;
  }

  fs::path dir_;
};

TEST_F(AnsiloveTest, EveryCellHasAnsilovesColours) {
  std::map<int, Mask> theirs = AnsiloveMasks();
  int n = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    Image reference = Ansilove("case" + std::to_string(n++) + ".ans", c.file);
    // Also stops the test when ansilove made no picture, since the width is then 0.
    ASSERT_EQ(reference.width, 640);
    int rows = reference.height / 16;
    yex::InfoScreen screen = yex::ReadInfoScreen({c.file.begin(), c.file.end()}, "case.ans");
    ASSERT_LE(screen.rows, rows);
    model::TextScreen text;
    // A cell has its character in the low byte and its attribute in the high byte: a space with
    // attribute 07h is 0720h. The cells not overwritten by the copy below stay blank.
    text.cells.assign(80 * 25, uint16_t(' ' | screen.clearAttribute << 8));
    std::copy(screen.cells.begin(), screen.cells.end(), text.cells.begin());
    text.brightBackgrounds = screen.brightBackgrounds;
    Image ours;
    std::vector<uint32_t> argb;
    yex::RenderTextScreen(text, false, argb, &ours.width, &ours.height);
    // Drops the alpha byte, so that the colours compare equal with the 24-bit ones read from the
    // PNG.
    for (uint32_t p : argb) ours.rgb.push_back(p & 0xFFFFFF);

    int compared = 0;
    for (int r = 0; r < rows && r < 25; ++r) {
      for (int col = 0; col < 80; ++col) {
        uint8_t ch = text.CharAt(r, col);
        // Our character picks the mask for both pictures. If ansilove left the cell black where we
        // have a letter, nothing is mixed, but its foreground reads as black and the colour
        // comparison fails.
        CellColours a = ColoursOf(reference, r, col, theirs[ch]);
        CellColours o = ColoursOf(ours, r, col, OurMask(ch));
        ASSERT_FALSE(a.mixed) << "ansilove's cell " << r + 1 << "," << col + 1 << " is not one glyph";
        ASSERT_FALSE(o.mixed) << "our cell " << r + 1 << "," << col + 1 << " is not one glyph";
        // A space has no foreground pixels and a full block no background pixels, so such cells
        // are compared on the other kind alone.
        if (a.foreground != 0xFF000000u && o.foreground != 0xFF000000u) {
          ASSERT_EQ(o.foreground, a.foreground) << "foreground of row " << r + 1 << ", column " << col + 1;
          ++compared;
        }
        if (a.background != 0xFF000000u && o.background != 0xFF000000u) {
          ASSERT_EQ(o.background, a.background) << "background of row " << r + 1 << ", column " << col + 1;
          ++compared;
        }
      }
    }
    // A space counts once and an ordinary letter twice, so a picture of 3 rows must reach at least
    // 240. This keeps the test from passing with hardly anything compared.
    EXPECT_GE(compared, rows * 80);
  }
}

// The door's stream as a file (`record --out FILE.ans`), an animation that
// draws over itself: ansilove, which draws all of it, ends on the
// information screen as we draw it.
TEST_F(AnsiloveTest, TheDoorsStreamEndsOnTheInformationScreen) {
  std::map<int, Mask> theirs = AnsiloveMasks();
  fs::path stream = dir_ / "intro.ans", png = dir_ / "intro.png";
  ASSERT_EQ(std::system(
                ("'" + std::string(YEX_BINARY) + "' record --effect wave --out '" + stream.string() + "'").c_str()),
            0);
  Sh("ansilove -q -o '" + png.string() + "' '" + stream.string() + "' >/dev/null 2>&1");
  Image reference = ReadPng(png.string());
  ASSERT_EQ(reference.width, 640);

  yex::IntroOptions intro;
  intro.effect = yex::EffectNamed("wave");
  intro.seed = 0;
  yex::Machine machine(yex::MakeVirtualClock(), yex::ConfigFor(intro));
  machine.ScheduleKey(yex::SecondsToTicks(2), 0x1C0D);
  machine.Run();
  // Read only after Run has returned, because that run leaves the final screen in this shared
  // object.
  const model::TextScreen text = model::TheTextScreen;
  Image ours;
  std::vector<uint32_t> argb;
  yex::RenderTextScreen(text, false, argb, &ours.width, &ours.height);
  for (uint32_t p : argb) ours.rgb.push_back(p & 0xFFFFFF);

  // ansilove's canvas ends after the last row written; the rows below it
  // are blank on the information screen.
  const int rows = reference.height / 16;
  // Too short a picture would leave most of the screen to the blank-row check below.
  ASSERT_GE(rows, 20);
  for (int r = rows; r < 25; ++r) EXPECT_EQ(text.RowText(r), std::string(80, ' ')) << "row " << r + 1;
  int compared = 0;
  for (int r = 0; r < rows && r < 25; ++r) {
    for (int col = 0; col < 80; ++col) {
      uint8_t ch = text.CharAt(r, col);
      CellColours a = ColoursOf(reference, r, col, theirs[ch]);
      CellColours o = ColoursOf(ours, r, col, OurMask(ch));
      ASSERT_FALSE(a.mixed) << "ansilove's cell " << r + 1 << "," << col + 1 << " is not one glyph";
      if (a.foreground != 0xFF000000u && o.foreground != 0xFF000000u) {
        ASSERT_EQ(o.foreground, a.foreground) << "foreground of row " << r + 1 << ", column " << col + 1;
        ++compared;
      }
      if (a.background != 0xFF000000u && o.background != 0xFF000000u) {
        ASSERT_EQ(o.background, a.background) << "background of row " << r + 1 << ", column " << col + 1;
        ++compared;
      }
    }
  }
  EXPECT_GE(compared, rows * 80);
}

// What SAUCE says, as ansilove reads it too.
TEST_F(AnsiloveTest, SauceFieldsAsAnsiloveReadsThem) {
  std::string file = "x" + Sauce(true);
  fs::path in = dir_ / "sauce.ans";
  std::ofstream(in, std::ios::binary) << file;
  std::string shown = Sh("ansilove -s '" + in.string() + "'");
  yex::InfoScreen s = yex::ReadInfoScreen({file.begin(), file.end()}, "sauce.ans");
  // The title field is longer than "Test file" and filled up with NULs, so our reading must have
  // removed them for this text to be found.
  EXPECT_NE(shown.find("Title: " + s.sauce.title), std::string::npos) << shown;
  EXPECT_NE(shown.find("Datatype: " + std::to_string(s.sauce.dataType)), std::string::npos) << shown;
  // Bit 0 of the flags byte Sauce(true) sets; the same bit must turn on brightBackgrounds in our
  // reading.
  EXPECT_NE(shown.find("Flags: 0b00000001"), std::string::npos) << shown;
  EXPECT_TRUE(s.brightBackgrounds);
}

}  // namespace
