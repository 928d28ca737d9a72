// yexintro with the user's own art: a PNG picture gives the recording its SC5
// twin gives, the information screen of --info is what every recording and
// the text output end on, and bad files get one line and exit code 2 before
// anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "pc/textscreen.h"
#include "render/textscreen_render.h"
#include "sc5/png_picture.h"
#include "sc5/sc5_file.h"
#include "screen/info_screen.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kBinary = YEX_BINARY;
const std::string kSourceDir = YEX_SOURCE_DIR;

using Result = yextest::ProcessResult;
using yextest::ReadFile;
using yextest::WriteFile;

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

class UserArtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/yex-user-art-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A shell command; standard error apart.
  Result Sh(const std::string& cmd) { return yextest::RunProcess({"/bin/sh", "-c", cmd}); }
  Result Yex(const std::string& args) { return Sh("NO_COLOR=1 " + kBinary + " " + args); }
  std::string Raw(const std::string& options) {
    Result r = Yex("record --format raw --out - " + options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }

  // ImageMagick's reading of an image file as 8-bit RGB.
  std::vector<uint32_t> Decoded(const std::string& file) {
    std::string rgb = Sh("convert '" + file + "' -depth 8 rgb:-").out;
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      out.push_back(0xFF000000u | uint32_t(uint8_t(rgb[i])) << 16 | uint32_t(uint8_t(rgb[i + 1])) << 8 |
                    uint8_t(rgb[i + 2]));
    }
    return out;
  }

  fs::path dir_;
};

// The built-in picture as a 256-pixel PNG of the colours the VGA shows: its
// 3-bit levels L as the 6-bit levels 8L for colours 0..14, and colour 15 the
// white an SC5 picture leaves it.
std::vector<uint8_t> Sc5AsPng(const std::string& sc5Path) {
  std::vector<uint8_t> sc5 = yex::LoadPictureForIntro(sc5Path);
  yex::IndexedImage image = yex::ImageFromSc5(sc5);
  image.height = yex::kScreenRows;
  image.pixels.resize(size_t(256) * yex::kScreenRows);
  image.palette.resize(16);
  image.palette[15] = {255, 255, 255};
  for (int k = 0; k < 15; ++k) {
    uint8_t p = sc5[yex::kSc5PaletteOffset + 2 * size_t(k)];
    uint8_t q = sc5[yex::kSc5PaletteOffset + 2 * size_t(k) + 1];
    image.palette[size_t(k)] = {yex::ComponentFromLevel6(8 * (p >> 4)), yex::ComponentFromLevel6(8 * q),
                                yex::ComponentFromLevel6(8 * (p & 15))};
  }
  return yex::EncodeIndexedPng(image, 4);
}

const std::string kPicture = kSourceDir + "/assets/intro.sc5";

TEST_F(UserArtTest, APngAndAnSc5OfOnePictureGiveTheSameRecordings) {
  WriteFile(Path("narrow.png"), Sc5AsPng(kPicture));
  // The whole screen as a still of the run, its 256-entry colour table for
  // a palette: the picture's 15 colours, and white in entry 15.
  Result still = Yex("record --out " + Path("wide.png") + " --effect trail --key-at 1 --at 2.5 --picture " + kPicture);
  ASSERT_EQ(still.exitCode, 0) << still.err;
  for (std::string effect : {"--effect trail --key-at 2", "--effect wave --blue 7 --key-at 2"}) {
    SCOPED_TRACE(effect);
    std::string sc5 = Raw(effect + " --picture " + kPicture);
    ASSERT_GT(sc5.size(), 64769u * 100);
    for (const char* png : {"narrow.png", "wide.png"}) {
      SCOPED_TRACE(png);
      EXPECT_TRUE(Raw(effect + " --picture " + Path(png)) == sc5) << "the raw records differ";
    }
  }
  Result a = Yex("record --out " + Path("a.gif") + " --effect wave --key-at 1 --hold-text 0.5 --picture " + kPicture);
  Result b = Yex("record --out " + Path("b.gif") + " --effect wave --key-at 1 --hold-text 0.5 --picture " +
                 Path("narrow.png"));
  ASSERT_EQ(a.exitCode, 0);
  ASSERT_EQ(b.exitCode, 0);
  EXPECT_TRUE(ReadFile(Path("a.gif")) == ReadFile(Path("b.gif")));
}

// A screen with full rows, colours, blinking, code page 437's blocks and a
// SAUCE record with the iCE flag.
std::string TestScreen() {
  std::string f = "\x1b[0m\x1b[2J\x1b[1;33;44m YEX \x1b[0;36m board\r\n";
  f += "\x1b[5;41m" + std::string(80, '\xb0');
  f += "\x1b[0;32m\xda\xc4\xc4\xbf\r\n\xc0\xc4\xc4\xd9 \x1b[1;35mcall us\x1b[0m\r\n";
  std::string sauce(128, '\0');
  sauce.replace(0, 7, "SAUCE00");
  sauce.replace(7, 10, "Test board");
  sauce[94] = 1;
  sauce[95] = 1;
  sauce[105] = 1;
  return f + "\x1a" + sauce;
}

// The 640x400 picture our font makes of a screen, with the cursor where the
// console leaves it.
std::vector<uint32_t> Rendered(const yex::InfoScreen& s, int cursorRow, int cursorColumn) {
  model::TextScreen t;
  t.cells.assign(80 * 25, uint16_t(' ' | s.clearAttribute << 8));
  std::copy(s.cells.begin(), s.cells.end(), t.cells.begin());
  t.brightBackgrounds = s.brightBackgrounds;
  t.cursorRow = uint8_t(cursorRow);
  t.cursorColumn = uint8_t(cursorColumn);
  std::vector<uint32_t> argb;
  int w = 0, h = 0;
  yex::RenderTextScreen(t, true, argb, &w, &h);
  return argb;
}

TEST_F(UserArtTest, TheRecordingsEndOnTheUsersScreen) {
  WriteFile(Path("info.ans"), TestScreen());
  yex::InfoScreen screen = yex::LoadInfoScreen(Path("info.ans"));
  std::vector<uint32_t> want = Rendered(screen, 3, 12);

  // A still on the held text screen: the screen as our font draws it.
  Result still = Yex("record --out " + Path("text.png") + " --effect wave --key-at 1 --at 4 --info " +
                     Path("info.ans"));
  ASSERT_EQ(still.exitCode, 0) << still.err;
  EXPECT_TRUE(Decoded(Path("text.png")) == want) << "the still differs from the screen";

  // The GIF's last frame: the same at 640x480, the first of every five rows
  // repeated.
  Result gif = Yex("record --out " + Path("run.gif") + " --effect wave --key-at 1 --hold-text 1 --info " +
                   Path("info.ans"));
  ASSERT_EQ(gif.exitCode, 0) << gif.err;
  Result coalesced = Sh("convert '" + Path("run.gif") + "' -coalesce -delete 0--2 -depth 8 rgb:-");
  ASSERT_EQ(coalesced.out.size(), size_t(640 * 480 * 3));
  for (int y = 0; y < 480; ++y) {
    int source = y * 400 / 480;
    for (int x = 0; x < 640; ++x) {
      const char* p = &coalesced.out[size_t(y * 640 + x) * 3];
      uint32_t got = 0xFF000000u | uint32_t(uint8_t(p[0])) << 16 | uint32_t(uint8_t(p[1])) << 8 | uint8_t(p[2]);
      ASSERT_EQ(got, want[size_t(source * 640 + x)]) << x << "," << y;
    }
  }

  // The text a raw recording leaves on standard output.
  Result raw = Yex("record --out " + Path("run.raw") + " --effect wave --key-at 1 --info " + Path("info.ans"));
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  std::string bar;
  for (int i = 0; i < 80; ++i) bar += "\u2591";
  EXPECT_EQ(raw.out,
            "\x1b[2J\x1b[H YEX  board\r\n" + bar + "\r\n\u250c\u2500\u2500\u2510\r\n\u2514\u2500\u2500\u2518 call us");
}

TEST_F(UserArtTest, CtrlBreakStopsTheUsersScreenAfterItsFirstRow) {
  WriteFile(Path("info.ans"), TestScreen());
  Result r = Yex("record --out " + Path("run.raw") + " --effect trail --break-at 1 --info " + Path("info.ans"));
  EXPECT_EQ(r.exitCode, 255) << r.err;
  EXPECT_EQ(r.out, "\x1b[2J\x1b[H YEX  board\r\n^C\r\n");
}

TEST_F(UserArtTest, VerboseSaysWhatWasMadeOfTheFiles) {
  WriteFile(Path("info.ans"), TestScreen());
  yex::IndexedImage image;
  image.width = 320;
  image.height = 2;
  image.pixels.assign(640, 1);
  image.palette = {{0, 0, 0}, {100, 100, 100}};
  WriteFile(Path("grey.png"), yex::EncodeIndexedPng(image));
  std::string args = "record --out " + Path("run.raw") + " --effect wave --key-at 1 --info " + Path("info.ans") +
                     " --picture " + Path("grey.png");
  Result quiet = Yex(args);
  ASSERT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.err, "");
  Result verbose = Yex(args + " --verbose");
  ASSERT_EQ(verbose.exitCode, 0);
  EXPECT_NE(verbose.err.find("yexintro: '" + Path("grey.png") +
                             "': colours the VGA's 6-bit levels cannot show exactly, "
                             "taken to the nearest: 1 (100,100,100) as (101,101,101)\n"),
            std::string::npos)
      << verbose.err;
  EXPECT_NE(verbose.err.find("yexintro: '" + Path("info.ans") + "': SAUCE: \"Test board\", 80 columns, iCE colours"),
            std::string::npos)
      << verbose.err;
}

TEST_F(UserArtTest, BadFilesGetOneLineAndExitCode2BeforeAnythingIsWritten) {
  WriteFile(Path("tall.txt"), std::string(30, '\n') + "x");
  WriteFile(Path("escape.ans"), "ok\x1b]0;title\x07");
  WriteFile(Path("rgb.png"), yex::EncodeRgbPng(320, 2, std::vector<uint8_t>(320 * 2 * 3, 50)));
  WriteFile(Path("jpeg.jpg"), std::string("\xff\xd8\xff\xe0", 4));
  WriteFile(Path("good.ans"), "hi");
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"--info " + Path("tall.txt"),
       "'" + Path("tall.txt") + "': byte 30, row 31, column 1: the information screen has 25 rows"},
      {"--info " + Path("escape.ans"), "byte 2: ESC is not followed by '['"},
      {"--info " + Path("missing.ans"), "cannot read '" + Path("missing.ans") + "': No such file or directory"},
      {"--picture " + Path("rgb.png"), "is RGB, not palette-based: save it as an indexed PNG with at most 16 colours"},
      {"--picture " + Path("jpeg.jpg"), "is neither a PNG file nor an MSX2 SCREEN 5 picture"},
      {"--info " + Path("good.ans") + " --out " + Path("good.ans"), "it is the information screen the run shows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string args = c.args.find("--out") == std::string::npos ? c.args + " --out " + Path("out.gif") : c.args;
    Result r = Yex("record " + args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind("yexintro: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(Path("out.gif")));
  }
  EXPECT_EQ(ReadFile(Path("good.ans")), "hi") << "the screen named as the output is left as it was";
}

// What is not a regular file is refused as --picture refuses it, at once,
// before any of it is read: a FIFO with no writer (which would wait for
// one), a device that never ends, a pipe that could be read only once.
TEST_F(UserArtTest, AScreenThatIsNotAFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  struct Case {
    std::string command;  // `timeout` ends a run that waits
    std::string info;
  } cases[] = {
      {"timeout 60 " + kBinary + " record --out " + Path("out.gif") + " --info " + Path("fifo"), Path("fifo")},
      {"timeout 60 " + kBinary + " record --out " + Path("out.gif") + " --info /dev/zero", "/dev/zero"},
      {"timeout 60 " + kBinary + " record --out " + Path("out.gif") + " --info " + Path("folder"), Path("folder")},
      {"printf 'hi' | timeout 60 " + kBinary + " make --no-site --info /dev/stdin --out " + Path("out"), "/dev/stdin"},
      {"timeout 60 " + kBinary + " make --no-site --info /dev/zero --out " + Path("out"), "/dev/zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Result r = Sh(c.command);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "yexintro: cannot read '" + c.info + "': not a regular file\n");
    EXPECT_FALSE(fs::exists(Path("out.gif")));
    EXPECT_FALSE(fs::exists(Path("out")));
  }
}

}  // namespace
