// yex-sc5 and yexintro --picture as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>

#include "sc5/sc5_file.h"
#include "sc5/sc5_png.h"
#include "sc5_test_support.h"

namespace {

using namespace sc5test;

// Both program paths come from build-time macros and are joined unquoted into shell command lines,
// so they must hold no spaces or shell characters.
const std::string kTool = YEX_SC5_TOOL;
const std::string kIntro = YEX_BINARY;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The tool's file is compared with what the library makes of the same image, so a fault in one
// direction cannot be hidden by its opposite in the way back.
TEST(Sc5Tool, PngToSc5AndBack) {
  TempDir dir;
  yex::IndexedImage image = TestImage();
  WriteBytes(dir / "in.png", yex::EncodeIndexedPng(image));
  Result r = Shell(kTool + " from-png " + (dir / "in.png").string() + " " + (dir / "pic.sc5").string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<uint8_t> sc5 = ReadBytes(dir / "pic.sc5");
  EXPECT_EQ(sc5, yex::Sc5FromImage(image, "", false));
  r = Shell(kTool + " to-png " + (dir / "pic.sc5").string() + " " + (dir / "out.png").string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  yex::IndexedImage back = yex::DecodePicturePng(ReadBytes(dir / "out.png"), "out.png");
  EXPECT_EQ(back.pixels, image.pixels);
  EXPECT_EQ(back.palette, image.palette);
  EXPECT_EQ(dir.Count(), 3u);  // nothing else left beside the files
}

TEST(Sc5Tool, InfoShowsHeaderPaletteAndHistogram) {
  TempDir dir;
  // Addresses 0000h to 69FFh inclusive are 27136 bytes, or 212 rows of 128, ending below the
  // palette at 7680h. Only row 0 is non-zero: 128 bytes of 12h give 128 pixels each of colours 1
  // and 2.
  WriteBytes(dir / "p.sc5", Bsave(0, 0x69FF, 0x8000, [](uint16_t a) { return uint8_t(a < 128 ? 0x12 : 0); }));
  Result r = Shell(kTool + " info " + (dir / "p.sc5").string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "header: FE, start 0000h, end 69FFh, execution 8000h")) << r.out;
  EXPECT_TRUE(Has(r.out, "palette: none in the file; the MSX2 power-on palette")) << r.out;
  EXPECT_TRUE(Has(r.out, "     1  00 00  0,0,0      128\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "     2  11 06  1,6,1      128\n")) << r.out;
  // The histogram covers the 200 shown rows, not the 212 in the file: 256 * 200 - 256 = 50944.
  EXPECT_TRUE(Has(r.out, "     0  00 00  0,0,0    50944\n")) << r.out;
}

// One refused run: the bytes go into the input file, and the message is a part that must appear in
// standard error.
struct BadInput {
  const char* what;
  const char* command;  // the subcommand
  std::vector<uint8_t> input;
  const char* message;
};

TEST(Sc5Tool, BadInputLeavesNoOutputBehind) {
  // The pixels are cut along with the width, so the PNG itself is well formed and only its size is
  // wrong.
  yex::IndexedImage wrongSize = TestImage(8);
  wrongSize.width = 128;
  wrongSize.pixels.resize(128 * 8);
  yex::IndexedImage many = TestImage(4);
  many.palette.resize(17, {0, 0, 0});
  // Index 16 makes a pixel really use the seventeenth palette entry.
  many.pixels[7] = 16;
  yex::IndexedImage offLevel = TestImage(4);
  // The 3-bit levels next to 128 are 3 (109) and 4 (146). At distances 19 and 18 the nearest is
  // 146, as the expected message says.
  offLevel.palette[9] = {255, 128, 0};
  std::vector<uint8_t> png = yex::EncodeIndexedPng(TestImage(16));
  auto zero = [](uint16_t) { return uint8_t(0); };

  // End address 769Fh means 30368 data bytes, picture and palette together. 3FFFh means 16384
  // bytes, which is 128 rows and so fewer than the 200 needed.
  const BadInput cases[] = {
      {"a PNG of the wrong size", "from-png", yex::EncodeIndexedPng(wrongSize), "is 128x8 pixels"},
      {"more than 16 colours", "from-png", yex::EncodeIndexedPng(many), "has more than 16 colours"},
      {"colours between the levels", "from-png", yex::EncodeIndexedPng(offLevel),
       "colour 9 (255,128,0) (nearest (255,146,0))"},
      {"not a PNG", "from-png", Bsave(0, 0x769F, 0, zero), "is not a PNG file"},
      {"a truncated PNG", "from-png", std::vector<uint8_t>(png.begin(), png.begin() + 100), "is a broken PNG file"},
      {"not an SC5", "to-png", png, "is not a BSAVE file"},
      {"a truncated SC5", "to-png", Bsave(0, 0x769F, 0, zero, 20000), "is truncated"},
      {"too few rows", "to-png", Bsave(0, 0x3FFF, 0, zero), "is too short for 200 rows"},
      {"not an SC5, for info", "info", png, "is not a BSAVE file"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory for each case lets the file count at the end stand for this run alone.
    TempDir dir;
    WriteBytes(dir / "in", c.input);
    // The info subcommand takes no output name, so nothing is appended for it.
    std::string out = std::string(c.command) == "info" ? "" : " " + (dir / "out").string();
    Result r = Shell(kTool + " " + c.command + " " + (dir / "in").string() + out, dir);
    // Code 2 stands for input that is refused; an output that cannot be written gives 1.
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Has(r.err, "yex-sc5: '" + (dir / "in").string() + "' ")) << r.err;
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    EXPECT_EQ(dir.Count(), 1u) << "something was written";
  }
}

TEST(Sc5Tool, NearestIsTakenOnlyWhenAskedFor) {
  TempDir dir;
  yex::IndexedImage offLevel = TestImage(4);
  offLevel.palette[9] = {255, 128, 0};
  WriteBytes(dir / "in.png", yex::EncodeIndexedPng(offLevel));
  Result r = Shell(kTool + " from-png " + (dir / "in.png").string() + " " + (dir / "p.sc5").string(), dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(Has(r.err, "--nearest")) << r.err;
  r = Shell(kTool + " from-png --nearest " + (dir / "in.png").string() + " " + (dir / "p.sc5").string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<uint8_t> sc5 = ReadBytes(dir / "p.sc5");
  // Each colour takes two bytes, so colour 9 is at 18 and 19. The first holds red 7 and blue 0 in
  // its nibbles, the second green, where 128 became level 4.
  EXPECT_EQ(sc5[yex::kSc5PaletteOffset + 18], 0x70);
  EXPECT_EQ(sc5[yex::kSc5PaletteOffset + 19], 0x04);
}

TEST(Sc5Tool, AnOutputThatCannotBeWritten) {
  TempDir dir;
  WriteBytes(dir / "in.png", yex::EncodeIndexedPng(TestImage(4)));
  Result r = Shell(kTool + " from-png " + (dir / "in.png").string() + " " + (dir / "no/such/dir/p.sc5").string(), dir);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(Has(r.err, "cannot write")) << r.err;
}

// An output that is the input (by name, through a link, or a second name of
// the same file) is refused before anything is read, and the input stays.
TEST(Sc5Tool, AnOutputThatIsTheInputIsRefused) {
  TempDir dir;
  std::vector<uint8_t> png = yex::EncodeIndexedPng(TestImage(16));
  WriteBytes(dir / "a.png", png);
  WriteBytes(dir / "a.sc5", yex::Sc5FromImage(TestImage(16), "", false));
  fs::create_symlink("a.png", dir / "link.png");
  fs::create_hard_link(dir / "a.sc5", dir / "hard.sc5");
  const std::string cases[] = {
      "from-png a.png a.png",   "from-png a.png link.png", "from-png link.png a.png",
      "to-png a.sc5 hard.sc5",  "render a.sc5 a.sc5",
      "render-raw a.png a.png",  // not a raw recording: it is not read at all
  };
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    Result r = Shell("cd " + dir.path.string() + " && " + kTool + " " + c, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Has(r.err, "it is the file being read")) << r.err;
    EXPECT_EQ(ReadBytes(dir / "a.png"), png);
    EXPECT_EQ(dir.Count(), 4u);
  }
}

// The same for every command of the intro that writes while it shows the
// picture: by name, through a link, as a second name of the file, and as
// standard output opened on it.
TEST(Sc5Picture, ARecordingOfItsOwnPictureIsRefused) {
  TempDir dir;
  std::vector<uint8_t> sc5 = yex::Sc5FromImage(TestImage(200), "", false);
  WriteBytes(dir / "p.sc5", sc5);
  WriteBytes(dir / "broken.sc5", {1, 2, 3});
  fs::create_symlink("p.sc5", dir / "link.sc5");
  fs::create_hard_link(dir / "p.sc5", dir / "hard.sc5");
  struct Case {
    std::string args;  // the output and the picture
    std::string out;   // as the message names it
  } cases[] = {
      {"record --format raw --key-at 0.2 --out p.sc5 --picture p.sc5", "'p.sc5'"},
      {"record --format raw --key-at 0.2 --out link.sc5 --picture p.sc5", "'link.sc5'"},
      {"record --format raw --key-at 0.2 --out p.sc5 --picture link.sc5", "'p.sc5'"},
      {"record --format raw --key-at 0.2 --out broken.sc5 --picture broken.sc5", "'broken.sc5'"},
      {"record --format raw --key-at 0.2 --out hard.sc5 --picture p.sc5", "'hard.sc5'"},
      {"record --format raw --key-at 0.2 --out - --picture p.sc5 1<>p.sc5", "to standard output"},
      {"dump --effect wave --frames 2 --out p.sc5 --picture p.sc5", "'p.sc5'"},
      {"dump --effect wave --frames 2 --out link.sc5 --picture p.sc5", "'link.sc5'"},
      {"dump --effect wave --frames 2 --out hard.sc5 --picture p.sc5", "'hard.sc5'"},
      {"dump --effect wave --frames 2 --out - --picture p.sc5 1<>p.sc5", "to standard output"},
      {"--frame-log p.sc5 --picture p.sc5", "'p.sc5'"},
      {"--frame-log hard.sc5 --picture link.sc5", "'hard.sc5'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = Shell("cd " + dir.path.string() + " && { " + kIntro + " " + c.args + "; }", dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Has(r.err, "yexintro: cannot write " + c.out + ": it is the picture")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadBytes(dir / "p.sc5"), sc5);
    EXPECT_EQ(ReadBytes(dir / "broken.sc5").size(), 3u);
    EXPECT_EQ(dir.Count(), 4u);
  }
}

// What cannot be written to standard output is an output error like any
// other: one message, exit code 1.
TEST(Sc5Tool, StandardOutputThatCannotBeWritten) {
  TempDir dir;
  WriteBytes(dir / "p.sc5", yex::Sc5FromImage(TestImage(200), "", false));
  // Every write to /dev/full fails with "No space left on device". The braces keep that
  // redirection with the tool's own command.
  Result r = Shell("{ " + kTool + " info " + (dir / "p.sc5").string() + " >/dev/full; }", dir);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "yex-sc5: cannot write to standard output: No space left on device\n");
}

// A pipe whose reader has gone (`| head` done early) is a write error too,
// never a death by SIGPIPE: the tool's exit code follows its message.
TEST(Sc5Tool, StandardOutputToAClosedPipe) {
  TempDir dir;
  WriteBytes(dir / "p.sc5", yex::Sc5FromImage(TestImage(200), "", false));
  // The sleep gives true time to exit and close the pipe's reading end before the tool writes. The
  // pipeline's status would be that of true, so the tool's own code is echoed to standard error,
  // after its message.
  Result r = Shell("({ sleep 0.3; " + kTool + " info " + (dir / "p.sc5").string() + "; echo $? >&2; } | true)", dir);
  EXPECT_EQ(r.err, "yex-sc5: cannot write to standard output: Broken pipe\n1\n");
}

// Pictures are binary: standard output on a terminal is refused before
// anything is read, as yexintro refuses a recording there.
TEST(Sc5Tool, BinaryIsNotWrittenToATerminal) {
  if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no 'script' to give the run a terminal";
  TempDir dir;
  WriteBytes(dir / "p.sc5", yex::Sc5FromImage(TestImage(200), "", false));
  WriteBytes(dir / "p.png", yex::EncodeIndexedPng(TestImage(200)));
  // script runs the command on a terminal of its own and copies what it
  // shows; the shell holds the terminal a moment for the copy to be whole.
  auto inTerminal = [&](const std::string& command) {
    return Shell("SHELL=/bin/sh script -qfec '" + command + "; c=$?; sleep 0.5; exit $c' /dev/null", dir);
  };
  const std::string refusal =
      ": standard output is a terminal; redirect it to a file or a pipe, or give a file name\r\n";
  const std::string sc5 = (dir / "p.sc5").string(), png = (dir / "p.png").string();
  for (const std::string& args : {"to-png " + sc5 + " -", "from-png " + png + " -", "from-png --quantize " + png + " -",
                                  "render " + sc5 + " -"}) {
    SCOPED_TRACE(args);
    Result r = inTerminal(kTool + " " + args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out.substr(0, 200), "yex-sc5" + refusal);  // not all of a PNG, should it come
  }
  Result intro = inTerminal(kIntro + " record --out -");
  EXPECT_EQ(intro.code, 2);
  EXPECT_EQ(intro.out, "yexintro" + refusal);
  EXPECT_EQ(dir.Count(), 2u);
}

// The colour-table entry the intro makes of a palette pair: levels times 8,
// cut to six bits by the adapter.
std::array<uint8_t, 3> Entry(uint8_t p, uint8_t q) {
  // The first byte holds red in its high nibble and blue in its low one, the second green. The
  // mask applies after the multiplication: 73h, 07h gives 56, 56, 24, while a nibble of 15 gives
  // 120, cut to 56.
  return {uint8_t((p >> 4) * 8 & 63), uint8_t(q * 8 & 63), uint8_t((p & 15) * 8 & 63)};
}

// One wave-lines frame after the fade-in, with the user's picture.
void ExpectShown(const std::vector<uint8_t>& file, const std::vector<uint8_t>& palette) {
  TempDir dir;
  WriteBytes(dir / "p.sc5", file);
  Result r = Shell(kIntro + " --picture " + (dir / "p.sc5").string() +
                       " dump --effect wave --frames 1 --blue 5 --out " + (dir / "d").string(),
                   dir);
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<uint8_t> dump = ReadBytes(dir / "d");
  ASSERT_EQ(dump.size(), 64768u);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 256; ++x) {
      uint8_t b = file[7 + size_t(y) * 128 + size_t(x) / 2];
      uint8_t want = x % 2 ? b & 15 : b >> 4;
      if (want != 0) {
        ASSERT_EQ(dump[size_t(y) * 320 + 25 + size_t(x)], want) << x << "," << y;
      }
    }
  }
  for (int k = 0; k < 15; ++k) {
    auto e = Entry(palette[2 * size_t(k)], palette[2 * size_t(k) + 1]);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dump[64000 + 3 * size_t(k) + size_t(c)], e[size_t(c)]) << "entry " << k;
  }
  for (int c = 0; c < 3; ++c) EXPECT_EQ(dump[64000 + 45 + size_t(c)], 63);
}

TEST(Sc5Picture, AFileWithoutPaletteShowsWithTheDefaultOne) {
  // The data ends at 69FFh, below the palette's address, so the default palette must be used.
  auto file = Bsave(0, 0x69FF, 0, Pattern);
  ExpectShown(file, std::vector<uint8_t>(yex::kMsx2DefaultPalette, yex::kMsx2DefaultPalette + 32));
}

TEST(Sc5Picture, ALongerFileShowsWithItsPalette) {
  // Palette bytes with every bit set: levels past 63 are cut to six bits.
  auto fill = [](uint16_t a) {
    // Colours 0 to 7 get FFh in both bytes. From 7690h the sum is cut to its low byte, so colour 8
    // gets 2Ah, 2Bh and shows as 16, 24, 16.
    if (a >= 0x7680 && a < 0x76A0) return uint8_t(a < 0x7690 ? 0xFF : 0x9A + a);
    return Pattern(a);
  };
  auto file = Bsave(0, 0x7FFF, 0x4000, fill);
  // The header's 7 bytes come before address 0, so a video address is found at that offset plus 7.
  ExpectShown(file, std::vector<uint8_t>(file.begin() + 7 + 0x7680, file.begin() + 7 + 0x76A0));
}

TEST(Sc5Picture, ABadFileIsRefusedBeforeAnythingIsShown) {
  TempDir dir;
  // The header's words are low byte first: start 7680h, end 769Fh. No data follows, but the wrong
  // start is what must be reported.
  WriteBytes(dir / "p.sc5", {0xFE, 0x80, 0x76, 0x9F, 0x76, 0, 0});
  Result r = Shell(kIntro + " --picture " + (dir / "p.sc5").string() + " record --out " + (dir / "r").string(), dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "yexintro: '" + (dir / "p.sc5").string() +
                       "' starts at video address 7680h, not 0000h: it does not hold the picture's rows from the "
                       "top\n");
  EXPECT_EQ(r.out, "");
  // The one file is the picture itself; the recording must not even have been created.
  EXPECT_EQ(dir.Count(), 1u);
}

}  // namespace

namespace {

TEST(Sc5Tool, UsageErrors) {
  TempDir dir;
  // Each string follows the tool's path directly, hence the leading spaces. They cover no
  // subcommand, missing file names, an unknown subcommand and an unknown option.
  for (const char* args : {"", " from-png only-one.png", " to-png", " convert a b", " from-png --closest a b"}) {
    Result r = Shell(kTool + args, dir);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_FALSE(r.err.empty()) << args;
  }
  EXPECT_EQ(dir.Count(), 0u);
}

}  // namespace
