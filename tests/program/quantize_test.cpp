// --quantize, as a user meets it: a photograph given to yexintro and to
// yex-sc5 from-png becomes a picture of 16 colours, the same bytes on every
// run and whatever the machine's threads; PNGs of every colour type are
// read; bad files get one line and exit code 2 and nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "sc5/png_picture.h"
#include "sc5/sc5_file.h"
#include "sc5/sc5_png.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the two programs as child processes on PNGs that ImageMagick draws into a temporary
// directory, then judges exit code, standard error and the files left behind. Where colours
// matter, the tests read palette and pixels themselves, either from LoadUserPicture in this
// process or from the bytes of a written .sc5 file. The fixture supplies the directory, the
// drawing helper and the rose photograph; the free functions below it unpack bytes and pixels. A
// test draws its input first, since the programs are handed paths under that directory.
const std::string kBinary = YEX_BINARY;
const std::string kSc5Tool = YEX_SC5_TOOL;
const std::string kConvert = "/usr/bin/convert";

// Gives every test its own directory, so fixed names such as rose.png or out cannot meet those of
// another test, even one running at the same time.
class QuantizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/yex-quantize-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a string literal.
    dir_ = mkdtemp(tmpl);
  }
  // GoogleTest calls this after a failed ASSERT too, so a test may return early without leaving
  // files.
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // ImageMagick draws a test image: `args` before the output file.
  void Convert(std::vector<std::string> args, const std::string& out) {
    // The program goes first and the output last, because ImageMagick applies its arguments from
    // left to right and writes to the final one.
    args.insert(args.begin(), kConvert);
    args.push_back(Path(out));
    yextest::ProcessResult r = yextest::RunProcess(args);
    // ASSERT needs a function returning void, and a failure leaves this helper, not the test that
    // called it.
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  // ImageMagick's own photograph of a rose, 256 wide: made here, never
  // kept in the tree.
  std::string Rose() {
    // "256x" fixes the width and keeps the proportions: the built-in 70x46 rose becomes 256x168.
    // The tests below count on those 168 rows.
    Convert({"rose:", "-resize", "256x"}, "rose.png");
    return Path("rose.png");
  }

  fs::path dir_;
};

std::vector<uint8_t> Bytes(const std::string& path) {
  std::string s = yextest::ReadFile(path);
  return {s.begin(), s.end()};
}

// Two pixels share a byte, the left one in the high four bits. Column 25 is in byte 12 of its row
// and, being odd, is the low half. The result is at most 15, so it can index a table of 16.
uint8_t LayoutPixel(const std::vector<uint8_t>& layout, int x, int y) {
  uint8_t b = layout[size_t(y) * yex::kScreenPictureRowBytes + size_t(x / 2)];
  return x % 2 == 0 ? b >> 4 : b & 15;
}

// The usual luma weights times 1000, kept in integers so that comparisons are exact. White in
// 6-bit levels gives 63000.
unsigned Brightness(const uint8_t* levels) { return 299u * levels[0] + 587u * levels[1] + 114u * levels[2]; }

TEST_F(QuantizeTest, APhotographBecomesSixteenColoursOfSixBitLevels) {
  std::string rose = Rose();
  yex::UserPicture p = yex::LoadUserPicture(rose, true);
  ASSERT_TRUE(p.screenLayout);
  EXPECT_TRUE(yex::LoadUserPicture(rose, true).bytes == p.bytes) << "a second run differs";
  int count = p.bytes[yex::kScreenPictureCountOffset];
  // A loose floor: it catches a photograph collapsed to a few colours without tying the test to
  // the exact number the quantizer picks.
  EXPECT_GE(count, 8);
  EXPECT_LE(count, 16);
  const uint8_t* levels = &p.bytes[yex::kScreenPicturePaletteOffset];
  for (int i = 0; i < 3 * count; ++i) EXPECT_LT(levels[i], 64) << i;

  // The rose is 256x168 at column 25: index 0 is the colour most used
  // along its border, index 1 the darkest of the others.
  std::vector<int> border(16, 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint8_t i = LayoutPixel(p.bytes, x, y);
      // Columns 25 to 280 are the picture, as 25 + 256 = 281. The columns on both sides and rows
      // 168 to 199 are surround and must hold index 0.
      bool inside = x >= 25 && x < 281 && y < 168;
      ASSERT_LT(i, count);
      if (!inside) {
        ASSERT_EQ(i, 0) << x << "," << y;
      }
      // The outermost ring of the rose. The conditions are joined by "or", so a corner counts
      // once: 2 x 256 + 2 x 166 = 844 pixels.
      if (inside && (x == 25 || x == 280 || y == 0 || y == 167)) ++border[i];
    }
  }
  // max_element returns the first of equal maxima, so a tie that includes index 0 still passes.
  EXPECT_EQ(std::max_element(border.begin(), border.end()) - border.begin(), 0);
  // Starts at 2 because index 0 is chosen by its use along the border and may well be darker than
  // index 1.
  for (int k = 2; k < count; ++k) EXPECT_LE(Brightness(levels + 3), Brightness(levels + 3 * k)) << k;
}

TEST_F(QuantizeTest, TheSameRecordingOnEveryRunWhateverTheThreads) {
  std::string rose = Rose();
  std::string first;
  // The repeated "1" checks a plain second run; 4 and 13 then check that sharing the work
  // differently changes nothing.
  for (const char* threads : {"1", "1", "4", "13"}) {
    SCOPED_TRACE(threads);
    // env sets the variable for the child alone, leaving this process as it was. "--out -" sends
    // the dump to standard output, where r.out collects it.
    yextest::ProcessResult r = yextest::RunProcess({"/usr/bin/env", std::string("OMP_NUM_THREADS=") + threads, kBinary,
                                                    "--picture", rose, "--quantize", "dump", "--effect", "wave",
                                                    "--frames", "2", "--out", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Must come before the comparison: an empty dump would leave `first` empty, and runs that all
    // print nothing would agree.
    ASSERT_FALSE(r.out.empty());
    if (first.empty()) first = r.out;
    // Compared inside EXPECT_TRUE so that a failure prints the short note and not two dumps of raw
    // bytes.
    EXPECT_TRUE(r.out == first) << "the dump differs";
  }
}

TEST_F(QuantizeTest, VerboseSaysWhatWasMade) {
  std::string rose = Rose();
  yextest::ProcessResult r = yextest::RunProcess({kBinary, "--picture", rose, "--quantize", "--verbose", "dump",
                                                  "--effect", "wave", "--frames", "1", "--out", Path("d.raw")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // rfind with position 0 can match at the very start or not at all, so a result of 0 means
  // "begins with".
  EXPECT_EQ(r.err.rfind("yexintro: '" + rose + "': RGB made into ", 0), 0u) << r.err;
  for (const char* part : {"colours of 6-bit levels by libimagequant (no dithering), root-mean-square error ",
                           "index 0, the background, is (", "index 1, the black the wave-lines stop at, is ("}) {
    EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
  }
}

// How many colours were made, in words that fit the number.
TEST_F(QuantizeTest, VerboseCountsTheColours) {
  struct Case {
    std::vector<std::string> draw;  // ImageMagick's arguments
    std::string said;
  };
  const Case cases[] = {
      {{"-size", "256x100", "xc:#FF0000"}, "RGB made into 1 colour of 3-bit levels by libimagequant"},
      {{"-size", "256x100", "xc:#FF0000", "-fill", "#0000FF", "-draw", "rectangle 0,0 100,50"},
       "RGB made into 2 colours of 3-bit levels by libimagequant"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> draw = c.draw;
    // PNG24 forces an RGB file; left to itself ImageMagick may store so few colours as a palette.
    // The prefix has to stand before the whole path, which is why Convert, with its own call of
    // Path, is not used here.
    draw.push_back("PNG24:" + Path("drawn.png"));
    draw.insert(draw.begin(), kConvert);
    ASSERT_EQ(yextest::RunProcess(draw).exitCode, 0);
    yextest::ProcessResult r = yextest::RunProcess(
        {kSc5Tool, "from-png", Path("drawn.png"), Path("drawn.sc5"), "--quantize", "--verbose"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.rfind("yex-sc5: '" + Path("drawn.png") + "': " + c.said, 0), 0u) << r.err;
  }
}

TEST_F(QuantizeTest, Sc5ToolMakesAPictureOfThreeBitLevels) {
  std::string rose = Rose();
  for (const char* out : {"a.sc5", "b.sc5"}) {
    yextest::ProcessResult r = yextest::RunProcess({kSc5Tool, "from-png", rose, Path(out), "--quantize"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  std::vector<uint8_t> sc5 = Bytes(Path("a.sc5"));
  ASSERT_EQ(sc5.size(), yex::kSc5Bytes);
  EXPECT_TRUE(Bytes(Path("b.sc5")) == sc5) << "a second run differs";
  for (int k = 0; k < 16; ++k) {
    // A palette entry is two bytes. The first packs two 3-bit levels, one in each half, so bits 7
    // and 3 stay clear: 0x77 is the largest value allowed. The second holds one level in its low
    // three bits, so its upper five must be 0.
    EXPECT_EQ(sc5[yex::kSc5PaletteOffset + 2 * size_t(k)] & 0x88, 0) << k;
    EXPECT_EQ(sc5[yex::kSc5PaletteOffset + 2 * size_t(k) + 1] & 0xF8, 0) << k;
  }
  yex::IndexedImage image = yex::ImageFromSc5(sc5);
  std::vector<int> border(16, 0);
  // An .sc5 picture is itself 256 wide, so the rose starts at column 0 here and not at 25.
  for (int y = 0; y < 168; ++y) {
    for (int x = 0; x < 256; ++x) {
      if (x == 0 || x == 255 || y == 0 || y == 167) ++border[image.pixels[size_t(y) * 256 + size_t(x)]];
    }
  }
  EXPECT_EQ(std::max_element(border.begin(), border.end()) - border.begin(), 0);

  yextest::ProcessResult verbose = yextest::RunProcess(
      {kSc5Tool, "from-png", rose, Path("c.sc5"), "--quantize", "--verbose"});
  ASSERT_EQ(verbose.exitCode, 0) << verbose.err;
  EXPECT_EQ(verbose.err.rfind("yex-sc5: '" + rose + "': RGB made into ", 0), 0u) << verbose.err;
  EXPECT_NE(verbose.err.find("colours of 3-bit levels"), std::string::npos) << verbose.err;
}

// One colour all over (or a see-through half), as ImageMagick writes each
// PNG colour type and depth; the picture's colours as 6-bit levels.
TEST_F(QuantizeTest, EveryColourTypeIsRead) {
  // 162 is level 40 exactly; 16-bit files hold 162 x 257.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int bitDepth, colourType;  // as the file's header must say
    // List these in ascending order, because the colours found are sorted before the comparison.
    std::vector<std::array<int, 3>> levels;
  };
  const std::string colour = "xc:rgb(162,0,255)", grey = "xc:rgb(162,162,162)";
  const std::string type = "-define", rgb = "png:color-type=2", gray = "png:color-type=0";
  const std::string depth = "-define", bits16 = "png:bit-depth=16";
  // Full transparency must come out black whatever colour lies beneath it: grey 200 with alpha 0
  // gives {0, 0, 0}. In the last case -append stacks two 256x4 images into 256x8, clear red above
  // solid colour, and the red must not appear as level 63. Elsewhere 162 of 255 is 40.02 of 63,
  // hence level 40.
  const Case cases[] = {
      {"RGB", {"-size", "256x4", colour, type, rgb}, 8, 2, {{40, 0, 63}}},
      {"RGB, 16 bits", {"-size", "256x4", colour, "-depth", "16", depth, bits16, type, rgb}, 16, 2, {{40, 0, 63}}},
      {"greyscale", {"-size", "320x4", grey, type, gray}, 8, 0, {{40, 40, 40}}},
      {"greyscale, 16 bits",
       {"-size", "320x4", grey, "-depth", "16", depth, bits16, type, gray},
       16,
       0,
       {{40, 40, 40}}},
      {"greyscale, 1 bit", {"-size", "320x4", "xc:white", depth, "png:bit-depth=1", type, gray}, 1, 0, {{63, 63, 63}}},
      {"greyscale with alpha, transparent",
       {"-size", "320x4", "xc:rgba(200,200,200,0)", type, "png:color-type=4"},
       8,
       4,
       {{0, 0, 0}}},
      {"RGBA, half transparent",
       {"-size", "256x4", "xc:rgba(255,0,0,0)", "-size", "256x4", colour, "-append", type, "png:color-type=6"},
       8,
       6,
       {{0, 0, 0}, {40, 0, 63}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = "t" + std::to_string(n++) + ".png";
    Convert(c.args, file);
    std::vector<uint8_t> png = Bytes(Path(file));
    ASSERT_GT(png.size(), 25u);
    // A PNG opens with 8 bytes of signature, 8 of chunk length and name, and 4 each of width and
    // height, so the bit depth is byte 24 and the colour type byte 25. Checking them proves that
    // ImageMagick wrote the kind of file the case is about.
    ASSERT_EQ(png[24], c.bitDepth);
    ASSERT_EQ(png[25], c.colourType);
    yex::UserPicture p = yex::LoadUserPicture(Path(file), true);
    // Stops the test here on a wrong count, since the loop below reads as many palette entries as
    // the case expects.
    ASSERT_EQ(p.bytes[yex::kScreenPictureCountOffset], c.levels.size());
    std::vector<std::array<int, 3>> got;
    for (size_t k = 0; k < c.levels.size(); ++k) {
      const uint8_t* l = &p.bytes[yex::kScreenPicturePaletteOffset + 3 * k];
      got.push_back({l[0], l[1], l[2]});
    }
    // The order of the palette follows how the pixels use it, which is not what this test is
    // about.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.levels);
  }
}

TEST_F(QuantizeTest, WithoutItATruecolourPngIsRefusedNamingIt) {
  std::string rose = Rose();
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{kBinary, "--picture", rose, "record", "--out", Path("out.gif")}, "out.gif"},
      {{kSc5Tool, "from-png", rose, Path("out.sc5")}, "out.sc5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    yextest::ProcessResult r = yextest::RunProcess(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("'" + rose +
                         "' is RGB, not palette-based: save it as an indexed PNG with at most 16 "
                         "colours (index 0 the background the wave-lines paint, 1 the black they stop at), or give "
                         "--quantize to have it made into one\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(Path(c.out)));
  }
}

TEST_F(QuantizeTest, BadInputGetsOneLineAndNothingIsWritten) {
  std::string rose = Rose();
  std::string whole = yextest::ReadFile(rose);
  // The first half of a real PNG keeps the signature, so the file is recognised as PNG and fails
  // later, as a broken one.
  std::FILE* f = std::fopen(Path("cut.png").c_str(), "wb");
  std::fwrite(whole.data(), 1, whole.size() / 2, f);
  std::fclose(f);
  f = std::fopen(Path("photo.jpg").c_str(), "wb");
  // The opening bytes of a JPEG. None of them is zero, so fputs writes all four.
  std::fputs("\xff\xd8\xff\xe0", f);
  std::fclose(f);
  // Sizes just outside the limits: 300 is neither width, 201 rows is one too many for yexintro and
  // 213 one too many for yex-sc5. The 320x4 picture has a width yexintro takes but yex-sc5 does
  // not.
  Convert({"-size", "300x4", "xc:rgb(1,2,3)", "-define", "png:color-type=2"}, "narrow.png");
  Convert({"-size", "320x201", "xc:rgb(1,2,3)", "-define", "png:color-type=2"}, "tall.png");
  Convert({"-size", "256x213", "xc:rgb(1,2,3)", "-define", "png:color-type=2"}, "tall-sc5.png");
  Convert({"-size", "320x4", "xc:rgb(1,2,3)", "-define", "png:color-type=2"}, "wide.png");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Both helpers name the same output, "out", so one check at the end of the loop covers every
  // case.
  auto intro = [&](const std::string& picture) {
    return std::vector<std::string>{kBinary, "--quantize", "--picture", Path(picture), "record", "--out", Path("out")};
  };
  auto tool = [&](const std::string& png) {
    return std::vector<std::string>{kSc5Tool, "from-png", Path(png), Path("out"), "--quantize"};
  };
  const Case cases[] = {
      {intro("cut.png"), "'" + Path("cut.png") + "' is a broken PNG file: "},
      {intro("photo.jpg"), "is neither a PNG file nor an MSX2 SCREEN 5 picture"},
      {intro("missing.png"), "cannot read '" + Path("missing.png") + "'"},
      {intro("narrow.png"), "is 300x4 pixels; a picture is 256 or 320 wide and 1 to 200 rows high"},
      {intro("tall.png"), "is 320x201 pixels; a picture is 256 or 320 wide and 1 to 200 rows high"},
      {{kBinary, "--quantize", "record", "--out", Path("out")}, "--quantize needs --picture FILE"},
      {tool("cut.png"), "'" + Path("cut.png") + "' is a broken PNG file: "},
      {tool("photo.jpg"), "is not a PNG file"},
      {tool("wide.png"), "is 320x4 pixels; a picture is 256 wide and 1 to 212 rows high"},
      {tool("tall-sc5.png"), "is 256x213 pixels; a picture is 256 wide and 1 to 212 rows high"},
      {{kSc5Tool, "from-png", rose, Path("out"), "--verbose"}, "--verbose"},
  };
  for (const Case& c : cases) {
    // Counting from the end names the input picture for either program's command line. The
    // shortest list has five entries, so the index stays in range.
    SCOPED_TRACE(c.args[c.args.size() - 4] + " " + c.args[c.args.size() - 3]);
    yextest::ProcessResult r = yextest::RunProcess(c.args);
    EXPECT_EQ(r.exitCode, 2);
    std::string prefix = c.args[0] == kBinary ? "yexintro: " : "yex-sc5: ";
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // One newline in all means that no usage text or second message follows the error.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(Path("out")));
  }
}

// An SC5 picture has its 16 colours: --quantize leaves it as it is.
TEST_F(QuantizeTest, AnSc5PictureIsShownAsItIs) {
  std::string sc5 = std::string(YEX_SOURCE_DIR) + "/assets/intro.sc5";
  std::vector<std::string> dump = {"dump", "--effect", "wave", "--frames", "2", "--out", "-"};
  std::vector<std::string> plain = {kBinary, "--picture", sc5};
  std::vector<std::string> quantized = {kBinary, "--picture", sc5, "--quantize"};
  plain.insert(plain.end(), dump.begin(), dump.end());
  quantized.insert(quantized.end(), dump.begin(), dump.end());
  // The two command lines differ in --quantize alone, so any difference in the frames would come
  // from that option.
  yextest::ProcessResult a = yextest::RunProcess(plain), b = yextest::RunProcess(quantized);
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;
  EXPECT_TRUE(a.out == b.out);
}

}  // namespace
