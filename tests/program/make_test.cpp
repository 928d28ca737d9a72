// yexintro make: the folder it writes (the DOS program with the art in its
// area and nowhere else, the GIF that `record` makes of the same run, the
// site with the art beside its page), and bad input that leaves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "dos/art_area.h"
#include "front/make/detail/art_area.h"
#include "make_fixtures.h"
#include "screen/info_screen.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs yexintro make on small test art and examines the folder it writes. Each test starts with a
// temporary folder holding a picture, an information screen and a tiny site, from which the
// fixture's helpers build shell command lines. The result is compared with the built DOS program,
// with what record and dump give for the same art, or with a listing of the folder taken before.
// Tests that need a finished folder are skipped when kDosProgram is empty. Where a run has to be
// stopped halfway, the test forks the program itself, since it needs its process id.
const std::string kBinary = YEX_BINARY;
const std::string kDosProgram = YEX_DOS_PROGRAM;
// The exact text that make looks for in index.html and fills in. The fixture's page, the sites
// with links and one expected error message share it, so they cannot drift apart.
const std::string kEmptyTag = "<meta name=\"yex-art\" content=\"\">";

using Result = yextest::ProcessResult;
using yextest::ReadFile;
using yextest::WriteFile;

// Turns chars into unsigned bytes, so that a byte such as 0xFF compares as 255 and not as -1 on
// platforms where char is signed.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::string s = ReadFile(path);
  return {s.begin(), s.end()};
}

// Every file and folder under `dir`, relative, folders ending in '/';
// symbolic links as they are, not followed.
std::set<std::string> Listing(const fs::path& dir) {
  // A sorted set, so the order in which the file system returns names does not matter when two
  // listings are compared.
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // symlink_status describes the link and not its target, so a link to a folder is listed
    // without the '/'. A folder that turned into a link, or into a file, therefore changes the
    // listing.
    bool folder = fs::is_directory(e.symlink_status());
    names.insert(e.path().lexically_relative(dir).generic_string() + (folder ? "/" : ""));
  }
  return names;
}

// The helpers put paths into shell commands without quotes. Names passed to Path must therefore
// have no spaces or other characters that the shell treats specially.
class MakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/yex-make-XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::vector<uint8_t> png = maketest::TestPicturePng();
    WriteFile(Path("picture.png"), std::string(png.begin(), png.end()));
    WriteFile(Path("info.ans"), maketest::TestScreenAnsi());
    fs::create_directories(dir_ / "site/fonts");
    WriteFile(Path("site/index.html"), "<!doctype html>\n<head>\n" + kEmptyTag + "\n</head>\n");
    WriteFile(Path("site/page.js"), "start();\n");
    // The length is given because the data contains a zero byte; without it the string would end
    // after "wOF2". A copy that treats files as text would lose the last two bytes.
    WriteFile(Path("site/fonts/font.woff2"), std::string("wOF2\0\x01", 6));
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  Result Sh(const std::string& cmd) { return yextest::RunProcess({"/bin/sh", "-c", cmd}); }
  // NO_COLOR is set for this one command, so that messages can be compared as plain text.
  Result Yex(const std::string& args) { return Sh("NO_COLOR=1 " + kBinary + " " + args); }
  Result Make(const std::string& args) { return Yex("make --site " + Path("site") + " " + args); }
  std::string Art() const { return "--picture " + Path("picture.png") + " --info " + Path("info.ans"); }

  fs::path dir_;
};

TEST_F(MakeTest, WritesTheProgramTheGifTheSiteAndTheReadme) {
  if (kDosProgram.empty()) GTEST_SKIP() << "this build has no DOS program";
  Result r = Make(Art() + " --out " + Path("out"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Compares the complete set of names, so a file too many, such as a leftover work file, fails as
  // much as a missing one.
  EXPECT_EQ(Listing(dir_ / "out"),
            (std::set<std::string>{"INTRO.EXE", "README.TXT", "dosbox.conf", "intro.gif", "site/", "site/index.html",
                                   "site/page.js", "site/fonts/", "site/fonts/font.woff2", "site/picture.png",
                                   "site/info.ans"}));
  EXPECT_EQ(ReadFile(Path("out/site/page.js")), ReadFile(Path("site/page.js")));
  EXPECT_EQ(ReadFile(Path("out/site/fonts/font.woff2")), ReadFile(Path("site/fonts/font.woff2")));
  EXPECT_EQ(ReadFile(Path("out/site/picture.png")), ReadFile(Path("picture.png")));
  EXPECT_EQ(ReadFile(Path("out/site/info.ans")), ReadFile(Path("info.ans")));
  // The value has the form of a query string, and its '&' has to be written as &amp; inside an
  // HTML attribute. The rest of the page must come through unchanged.
  EXPECT_EQ(ReadFile(Path("out/site/index.html")),
            "<!doctype html>\n<head>\n<meta name=\"yex-art\" content=\"picture=picture.png&amp;info=info.ans\">\n"
            "</head>\n");

  // DOS text: plain ASCII with CR LF line ends only.
  for (const char* name : {"README.TXT", "dosbox.conf"}) {
    SCOPED_TRACE(name);
    std::string text = ReadFile(Path("out/") + name);
    ASSERT_FALSE(text.empty());
    // The cast matters: where char is signed, a byte from 0x80 up is negative and would pass the
    // comparison.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        // Looks one byte back from each line feed; i > 0 keeps a line feed at the very start from
        // being looked up before the text.
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare line feed at byte " << i;
      }
    }
  }
  std::string conf = ReadFile(Path("out/dosbox.conf"));
  // Matched as one block because the order counts: the drive has to be mounted before DOSBox can
  // change to it, and INTRO is started from there.
  EXPECT_NE(conf.find("[autoexec]\r\nmount c .\r\nc:\r\nINTRO\r\n"), std::string::npos) << conf;
  std::string readme = ReadFile(Path("out/README.TXT"));
  // The server it suggests is reachable from this machine only.
  for (const char* says : {"dosbox -conf dosbox.conf", "INTRO.EXE", "site/", "intro.gif", "picture.png", "info.ans",
                           "python3 -m http.server --directory site --bind 127.0.0.1 8000\r\n"}) {
    EXPECT_NE(readme.find(says), std::string::npos) << says;
  }
}

TEST_F(MakeTest, TheProgramDiffersFromTheBuiltOneOnlyInsideItsArtArea) {
  if (kDosProgram.empty()) GTEST_SKIP() << "this build has no DOS program";
  std::vector<uint8_t> stock = ReadBytes(kDosProgram);
  // The offset of the area in the built program. The offsets used below are relative to it, and it
  // holds for the made program too because both files have the same length.
  size_t area = yex::FindArtArea(stock);
  // The built program must start out with both kinds set to its own art; otherwise the kinds found
  // after make would prove nothing.
  EXPECT_EQ(stock[area + ART_PICTURE_KIND_OFFSET], ART_PICTURE_OWN);
  EXPECT_EQ(stock[area + ART_INFO_KIND_OFFSET], ART_INFO_OWN);
  EXPECT_EQ(stock.size() - area, size_t(ART_AREA_BYTES + 11)) << "the area ends the file, padded to a paragraph";

  // The expected bytes come from the same loaders the program's own code offers, so this test is
  // about where make puts them, not about how a picture is decoded.
  yex::UserPicture picture = yex::LoadUserPicture(Path("picture.png"));
  std::vector<uint8_t> info = yex::InfoScreenLayout(yex::LoadInfoScreen(Path("info.ans")));
  struct Case {
    const char* name;
    std::string args;
    uint8_t pictureKind, infoKind;
  };
  // Picture and screen are given together and one at a time, to show that filling one slot leaves
  // the other's kind and contents alone.
  const Case cases[] = {
      {"both", Art(), ART_PICTURE_SCREEN, ART_INFO_USER},
      {"the picture alone", "--picture " + Path("picture.png"), ART_PICTURE_SCREEN, ART_INFO_OWN},
      {"the screen alone", "--info " + Path("info.ans"), ART_PICTURE_OWN, ART_INFO_USER},
      {"an SC5 picture", "--picture " + std::string(YEX_SOURCE_DIR) + "/assets/intro.sc5", ART_PICTURE_SC5,
       ART_INFO_OWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // make refuses a folder that is not empty, so the result of the case before has to go first.
    fs::remove_all(dir_ / "out");
    Result r = Yex("make --no-site " + c.args + " --out " + Path("out"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<uint8_t> made = ReadBytes(Path("out/INTRO.EXE"));
    // Must hold before the comparisons below: std::equal with three iterators reads as much of the
    // made file as of the built one and does not check where it ends.
    ASSERT_EQ(made.size(), stock.size());
    EXPECT_TRUE(std::equal(stock.begin(), stock.begin() + std::ptrdiff_t(area), made.begin())) << "before the area";
    EXPECT_TRUE(std::equal(stock.begin() + std::ptrdiff_t(area), stock.begin() + std::ptrdiff_t(area) + 20,
                           made.begin() + std::ptrdiff_t(area)))
        << "the marker and the sizes";
    EXPECT_EQ(made[area + ART_PICTURE_KIND_OFFSET], c.pictureKind);
    EXPECT_EQ(made[area + ART_INFO_KIND_OFFSET], c.infoKind);
    const uint8_t* slot = made.data() + area + ART_PICTURE_OFFSET;
    if (c.pictureKind == ART_PICTURE_SCREEN) {
      EXPECT_TRUE(std::equal(picture.bytes.begin(), picture.bytes.end(), slot));
    }
    // A slot whose kind says the program's own art is used stays filled with zeros.
    if (c.pictureKind == ART_PICTURE_OWN) {
      EXPECT_TRUE(std::all_of(slot, slot + ART_PICTURE_BYTES, [](uint8_t b) { return b == 0; }));
    }
    const uint8_t* infoSlot = made.data() + area + ART_INFO_OFFSET;
    if (c.infoKind == ART_INFO_USER) {
      EXPECT_TRUE(std::equal(info.begin(), info.end(), infoSlot));
      // The layout may be shorter than its slot, and the bytes after it have to be zero, not
      // remains of something else.
      EXPECT_TRUE(std::all_of(infoSlot + info.size(), infoSlot + ART_INFO_BYTES, [](uint8_t b) { return b == 0; }));
    } else {
      EXPECT_TRUE(std::all_of(infoSlot, infoSlot + ART_INFO_BYTES, [](uint8_t b) { return b == 0; }));
    }
  }
}

TEST_F(MakeTest, TheGifIsRecordsOfTheWaveLinesEndingOnTheScreen) {
  if (kDosProgram.empty()) GTEST_SKIP() << "this build has no DOS program";
  ASSERT_EQ(Make(Art() + " --out " + Path("out")).exitCode, 0);
  Result record = Yex("record --effect wave --key-at 10 " + Art() + " --out " + Path("record.gif"));
  ASSERT_EQ(record.exitCode, 0) << record.err;
  // make takes no --effect, so this is what fixes which recording it contains: the wave-lines with
  // a key at 10 seconds and the same art.
  EXPECT_TRUE(ReadFile(Path("out/intro.gif")) == ReadFile(Path("record.gif"))) << "the GIFs differ";

  // Its last frame, against a still of the held screen.
  Result still = Yex("record --effect wave --key-at 1 --at 4 " + Art() + " --out " + Path("text.png"));
  ASSERT_EQ(still.exitCode, 0) << still.err;
  // Frames of a GIF may hold just the part that changed, so -coalesce first builds each one in
  // full. -delete 0--2 then drops everything from the first to the last but one, and rgb: writes
  // the remaining frame as three bytes a pixel.
  Result last = Sh("convert '" + Path("out/intro.gif") + "' -coalesce -delete 0--2 -depth 8 rgb:-");
  Result text = Sh("convert '" + Path("text.png") + "' -depth 8 rgb:-");
  // The sizes are settled first, so that the row offsets below stay inside both strings.
  ASSERT_EQ(last.out.size(), size_t(640 * 480 * 3));
  ASSERT_EQ(text.out.size(), size_t(640 * 400 * 3));
  for (int y = 0; y < 480; ++y) {
    // Maps the 480 rows of the GIF onto the 400 of the still by whole-number division. Rows 0 and
    // 1 both come from row 0, row 2 from 800 / 480 = 1 and row 479 from 399, so in every six rows
    // one source row is used twice.
    size_t row = size_t(y) * 640 * 3, source = size_t(y * 400 / 480) * 640 * 3;
    ASSERT_EQ(last.out.compare(row, 640 * 3, text.out, source, 640 * 3), 0) << "row " << y;
  }
}

TEST_F(MakeTest, TheSiteNamesOnlyTheFilesGivenAndNoSiteLeavesItOut) {
  if (kDosProgram.empty()) GTEST_SKIP() << "this build has no DOS program";
  ASSERT_EQ(Make("--info " + Path("info.ans") + " --out " + Path("info-only")).exitCode, 0);
  // With one file given there is a single entry and no '&', and the page does not name a picture
  // that is not there.
  EXPECT_NE(ReadFile(Path("info-only/site/index.html")).find("<meta name=\"yex-art\" content=\"info=info.ans\">"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "info-only/site/picture.png"));

  std::string sc5 = std::string(YEX_SOURCE_DIR) + "/assets/intro.sc5";
  ASSERT_EQ(Make("--picture " + sc5 + " --out " + Path("sc5")).exitCode, 0);
  // The copied picture's ending follows the kind of file given: an SC5 picture becomes picture.sc5
  // and is not converted.
  EXPECT_NE(ReadFile(Path("sc5/site/index.html")).find("content=\"picture=picture.sc5\""), std::string::npos);
  EXPECT_EQ(ReadFile(Path("sc5/site/picture.sc5")), ReadFile(sc5));

  Result r = Yex("make --no-site " + Art() + " --out " + Path("bare"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Listing(dir_ / "bare"), (std::set<std::string>{"INTRO.EXE", "README.TXT", "dosbox.conf", "intro.gif"}));
  // The README is written for the folder actually made, so without a site it must not mention one.
  EXPECT_EQ(ReadFile(Path("bare/README.TXT")).find("site/"), std::string::npos);

  // An empty folder that is there is taken, as `record --frames` takes one.
  fs::create_directory(dir_ / "empty");
  EXPECT_EQ(Yex("make --no-site " + Art() + " --out " + Path("empty")).exitCode, 0);
  EXPECT_TRUE(fs::exists(dir_ / "empty/INTRO.EXE"));
}

// The page has no quantizer: with --quantize it gets the picture as made,
// an indexed PNG that shows as the quantized one does.
TEST_F(MakeTest, AQuantizedPictureGoesToTheSiteAsMade) {
  if (kDosProgram.empty()) GTEST_SKIP() << "this build has no DOS program";
  if (Sh("command -v convert").exitCode != 0) GTEST_SKIP() << "no ImageMagick to make a truecolour PNG";
  // PNG24: forces a truecolour file. Left to itself, convert may store a picture of few colours
  // with a palette, and --quantize would then have nothing to do.
  ASSERT_EQ(Sh("convert " + Path("picture.png") + " -type TrueColor PNG24:" + Path("rgb.png")).exitCode, 0);
  Result r = Make("--picture " + Path("rgb.png") + " --quantize --out " + Path("out"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The first dump quantizes while reading and the second reads the site's picture without
  // --quantize. Equal output means the copy in the site already holds the quantized picture.
  Result given = Yex("dump --effect wave --frames 2 --picture " + Path("rgb.png") + " --quantize --out -");
  Result site = Yex("dump --effect wave --frames 2 --picture " + Path("out/site/picture.png") + " --out -");
  ASSERT_EQ(given.exitCode, 0) << given.err;
  ASSERT_EQ(site.exitCode, 0) << site.err;
  EXPECT_EQ(site.out, given.out);
}

// Without --site: the site installed beside the program's bin/, and a
// message when there is none (a program outside its build tree).
TEST_F(MakeTest, WithoutSiteTakesTheInstalledOne) {
  if (kDosProgram.empty()) GTEST_SKIP() << "this build has no DOS program";
  fs::create_directories(dir_ / "prefix/bin");
  // A copy outside the build tree looks for the site relative to where it now lies, in
  // ../share/yexintro/site. None is there for the first run.
  fs::copy_file(kBinary, dir_ / "prefix/bin/yexintro");
  Result none = Sh(Path("prefix/bin/yexintro") + " make " + Art() + " --out " + Path("out"));
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_EQ(none.err.rfind("yexintro: no web site to copy: name a built one with --site DIR", 0), 0u) << none.err;
  // Also needed by the second run, which uses the same --out folder.
  EXPECT_FALSE(fs::exists(dir_ / "out"));

  fs::create_directories(dir_ / "prefix/share/yexintro");
  fs::copy(dir_ / "site", dir_ / "prefix/share/yexintro/site", fs::copy_options::recursive);
  Result r = Sh(Path("prefix/bin/yexintro") + " make " + Art() + " --out " + Path("out"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(Path("out/site/page.js")), ReadFile(Path("site/page.js")));
  EXPECT_TRUE(fs::exists(dir_ / "out/site/fonts/font.woff2"));
}

// A signal while the folder is being filled: the hidden folder goes, and
// the exit says which signal.
TEST_F(MakeTest, AStopSignalLeavesNothing) {
  if (kDosProgram.empty()) GTEST_SKIP() << "this build has no DOS program";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child leaves with _exit so that it does not run the test program's exit handlers or write
  // out buffers copied by fork. exec puts yexintro in place of the child, so the signal sent to
  // pid reaches the program itself and not a shell around it.
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    execl(kBinary.c_str(), kBinary.c_str(), "make", "--no-site", "--info", Path("info.ans").c_str(), "--out",
          Path("out").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Once the hidden folder is there, the GIF (about a second) is still to come.
  auto filling = [&] {
    // The folder is filled under a hidden name that begins with ".out." and lies beside the one
    // asked for. Seeing it means the work has begun.
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().rfind(".out.", 0) == 0) return true;
    }
    return false;
  };
  // Looks once a millisecond, for about five seconds at the least, instead of sleeping for a fixed
  // time that could be too short or run past the end.
  for (int i = 0; i < 5000 && !filling(); ++i) usleep(1000);
  ASSERT_TRUE(filling()) << "no hidden folder appeared";
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // The program has to catch the signal, clean up and exit by itself. Killed by the signal it
  // would not count as exited. The expected status is 128 + 15 = 143.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  EXPECT_FALSE(filling()) << "the hidden folder was left";
}

// A symbolic link in the site is copied as what it names, a file as a file
// and a folder as a folder, into the folder made and nowhere else: the file
// it names is never written, nor removed when the run is stopped.
TEST_F(MakeTest, ALinkInTheSiteIsCopiedAsWhatItNames) {
  if (kDosProgram.empty()) GTEST_SKIP() << "this build has no DOS program";
  fs::create_directories(dir_ / "elsewhere/lib");
  WriteFile(Path("elsewhere/victim.txt"), "mine");
  WriteFile(Path("elsewhere/lib/a.js"), "lib();\n");
  // Three kinds of link: an absolute one to a file outside the site, a relative one to a folder
  // outside, which is resolved from the site's own folder, and one to a file inside the site.
  fs::create_symlink(dir_ / "elsewhere/victim.txt", dir_ / "site/f.txt");
  fs::create_symlink("../elsewhere/lib", dir_ / "site/lib");
  fs::create_symlink("page.js", dir_ / "site/again.js");
  Result r = Make("--info " + Path("info.ans") + " --out " + Path("out"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* name : {"f.txt", "lib", "lib/a.js", "again.js"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fs::is_symlink(dir_ / "out/site" / name));
  }
  EXPECT_EQ(ReadFile(Path("out/site/f.txt")), "mine");
  EXPECT_EQ(ReadFile(Path("out/site/lib/a.js")), "lib();\n");
  EXPECT_EQ(ReadFile(Path("out/site/again.js")), "start();\n");
  // Writing through a copied link would show here as a new file in the folder it leads to, and in
  // the next check as changed contents.
  EXPECT_EQ(Listing(dir_ / "elsewhere"), (std::set<std::string>{"victim.txt", "lib/", "lib/a.js"}));
  EXPECT_EQ(ReadFile(Path("elsewhere/victim.txt")), "mine");

  // Stopped while the GIF is made, after the site is written.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
    execl(kBinary.c_str(), kBinary.c_str(), "make", "--site", Path("site").c_str(), "--info", Path("info.ans").c_str(),
          "--out", Path("stopped").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  auto gifStarted = [&] {
    // Waits for the GIF's work file inside the hidden folder. By then the site has been copied, so
    // the clean-up has copies of linked files to delete and must not reach the files they came
    // from.
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().rfind(".stopped.", 0) != 0) continue;
      for (const auto& f : fs::directory_iterator(e.path())) {
        if (f.path().filename().string().rfind(".intro.gif.", 0) == 0) return true;
      }
    }
    return false;
  };
  for (int i = 0; i < 10000 && !gifStarted(); ++i) usleep(1000);
  // EXPECT and not ASSERT, so that the child is still stopped and waited for when the GIF was not
  // seen.
  EXPECT_TRUE(gifStarted()) << "the GIF was not begun";
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_FALSE(fs::exists(dir_ / "stopped"));
  EXPECT_EQ(ReadFile(Path("elsewhere/victim.txt")), "mine");
}

// An empty folder that is there is filled where it is: the same folder,
// its owner and mode kept, the shell that stands in it seeing the files,
// whether it is named "." or by its whole path.
TEST_F(MakeTest, AnEmptyFolderThatIsThereIsFilledWhereItIs) {
  if (kDosProgram.empty()) GTEST_SKIP() << "this build has no DOS program";
  const std::string make = kBinary + " make --no-site --info " + Path("info.ans") + " --out ";
  const std::string frames = kBinary + " record --effect trail --key-at 0.2 --frames ";
  // The last three members default to false, so a row names them only when it needs them. Their
  // order matters, since the rows fill them by position.
  struct Case {
    std::string folder;
    std::string command;  // run in the folder, then `ls` there
    std::string made;     // a file that must be there
    bool othersFolder = false;
    bool mountPoint = false;  // a file system of its own, mounted there
    bool asTheirs = false;    // run as the folder's owner (nobody), who may not write what holds it
  } cases[] = {
      {"dot", make + ".", "INTRO.EXE"},
      {"whole", make + Path("whole"), "INTRO.EXE"},
      {"theirs", make + Path("theirs"), "INTRO.EXE", true},
      {"mounted", make + Path("mounted"), "INTRO.EXE", false, true},
      {"nobodys", make + Path("nobodys"), "INTRO.EXE", true, false, true},
      {"frames-dot", frames + ".", "frame-000001.png"},
      {"frames-whole", frames + Path("frames-whole"), "frame-000001.png"},
      {"frames-theirs", frames + Path("frames-theirs"), "frame-000001.png", true},
      {"frames-mounted", frames + Path("frames-mounted"), "frame-000001.png", false, true},
      {"frames-nobodys", frames + Path("frames-nobodys"), "frame-000001.png", true, false, true},
  };
  // mkdtemp makes the folder with mode 0700. Another user has to pass through it to reach a folder
  // inside, but must not be able to write in it.
  fs::permissions(dir_, fs::perms(0755));
  for (const Case& c : cases) {
    if (c.othersFolder && geteuid() != 0) continue;  // an ordinary user cannot give a folder away
    SCOPED_TRACE(c.command);
    fs::path folder = dir_ / c.folder;
    fs::create_directory(folder);
    // Mounting needs rights that a test run may not have, so a failure leaves the case out instead
    // of failing the test.
    if (c.mountPoint && Sh("mount -t tmpfs yex-make-test " + folder.string()).exitCode != 0) {
      std::printf("(no file system can be mounted here: %s left out)\n", c.folder.c_str());
      continue;
    }
    // Neither mode is the 0755 that a new folder gets under the common umask 022, so a folder made
    // anew in its place would give itself away.
    fs::permissions(folder, fs::perms(c.othersFolder ? 0775 : 0750));
    if (c.othersFolder) {
      ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(folder.c_str(), &before), 0);
    // The same shell enters the folder before the command and lists it after. Had the folder been
    // replaced, the shell would still stand in the old one and ls would not show the files.
    std::string shell = "cd " + folder.string() + " && " + c.command + " && ls";
    // As its owner, the run can write in the folder but not in the one that holds it, so it cannot
    // depend on putting a work folder beside it.
    Result r = c.asTheirs ? yextest::RunProcessUnprivileged({"/bin/sh", "-c", shell}) : Sh(shell);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(c.made), std::string::npos) << "the shell's folder holds: " << r.out;
    struct stat after {};
    ASSERT_EQ(stat(folder.c_str(), &after), 0);
    // The inode number identifies the folder itself: one created anew and renamed into place would
    // have another, even with the same owner and mode.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the folder was replaced";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_TRUE(fs::exists(folder / c.made));
    // Work files have names beginning with a dot, and none may remain once the command is done.
    // The loop at the end checks the same for the folder above.
    for (const auto& e : fs::directory_iterator(folder)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    if (c.mountPoint) {
      struct stat made {
      }, outside{};
      EXPECT_EQ(stat((folder / c.made).c_str(), &made), 0);
      EXPECT_EQ(stat(dir_.c_str(), &outside), 0);
      // st_dev tells file systems apart. A file made in the mounted one must differ in it from the
      // folder outside.
      EXPECT_NE(made.st_dev, outside.st_dev) << "written onto the file system below the mount point";
      // Has to come before TearDown, which cannot remove a folder while something is mounted on
      // it.
      EXPECT_EQ(Sh("umount " + folder.string()).exitCode, 0);
    }
  }
  for (const auto& e : fs::directory_iterator(dir_)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST_F(MakeTest, BadInputGetsOneLineAndLeavesNothing) {
  // Thirty line feeds put the x on row 31, column 1, past the 25 rows of the screen, and the
  // message must name that place.
  WriteFile(Path("tall.txt"), std::string(30, '\n') + "x");
  // Just the eight bytes that open every PNG file, with no image behind them: it is recognised as
  // a PNG but cannot be read.
  WriteFile(Path("rgb.png"), std::string("\x89PNG\r\n\x1a\n", 8));
  fs::create_directories(dir_ / "untagged");
  // The tag is there but already filled in, which has to be refused like a page without one.
  WriteFile(Path("untagged/index.html"), "<head><meta name=\"yex-art\" content=\"picture=a.png\"></head>");
  fs::create_directories(dir_ / "no-page");
  WriteFile(Path("no-page/page.js"), "");
  fs::create_directories(dir_ / "full");
  WriteFile(Path("full/keep.txt"), "mine");
  WriteFile(Path("a-file"), "mine");
  // Sites with links that lead nowhere, in a loop, or up into what holds them.
  for (const char* name : {"dangling", "looping", "upward", "itself"}) {
    fs::create_directories(dir_ / name);
    // Each of these sites gets a valid page, so that its link is the one thing wrong with it.
    WriteFile(Path(name) + "/index.html", kEmptyTag);
  }
  fs::create_symlink("gone.js", dir_ / "dangling/a.js");
  fs::create_symlink("b.js", dir_ / "looping/a.js");
  fs::create_symlink("a.js", dir_ / "looping/b.js");
  // Leads to the folder that holds the site. Following it would come upon the site again, and the
  // copy would never end.
  fs::create_symlink("..", dir_ / "upward/up");
  fs::create_directories(dir_ / "itself/sub");
  // ".." is resolved from sub, so back leads to the site's own top folder, a loop that shows one
  // level down only.
  fs::create_symlink("..", dir_ / "itself/sub/back");
  struct Case {
    std::string args;  // after `yexintro make`
    int code;
    std::string message;
  };
  const std::string site = " --site " + Path("site");
  const std::string out = " --out " + Path("out");
  // Wrong input or use gives 2. The row with /proc gives 1, because the command is right and the
  // writing fails. Since this test is not skipped without a DOS program, the refusals are expected
  // in such a build too.
  const Case cases[] = {
      {"--info " + Path("tall.txt") + site + out, 2, "row 31, column 1: the information screen has 25 rows"},
      {"--info " + Path("missing.ans") + site + out, 2, "cannot read '" + Path("missing.ans") + "'"},
      {"--picture " + Path("rgb.png") + site + out, 2, "'" + Path("rgb.png") + "'"},
      {site + out, 2, "'yexintro make' needs --picture FILE, --info FILE or both"},
      {Art() + " --site " + Path("untagged") + out, 2,
       "the index.html of the site '" + Path("untagged") + "' has no empty " + kEmptyTag},
      {Art() + " --site " + Path("no-page") + out, 2, "the site '" + Path("no-page") + "' has no index.html"},
      {Art() + " --site " + Path("nowhere") + out, 2, "the site '" + Path("nowhere") + "' is not a folder"},
      {Art() + site + " --no-site" + out, 2, "--site and --no-site do not go together"},
      {Art() + site + " --effect trail" + out, 2, "--effect does not go with 'yexintro make'"},
      {Art() + site, 2, "'yexintro make' needs --out DIR"},
      {Art() + site + " --out " + Path("full"), 2, "the folder is not empty"},
      {Art() + site + " --out " + Path("a-file"), 2, "it is not a folder"},
      {Art() + site + " --out /proc/yex-make-test", 1, "cannot write into '/proc/yex-make-test'"},
      {Art() + " --site " + Path("dangling") + out, 2,
       "cannot read the site '" + Path("dangling") + "': 'a.js': No such file or directory"},
      {Art() + " --site " + Path("looping") + out, 2,
       "cannot read the site '" + Path("looping") + "': 'a.js': Too many levels of symbolic links"},
      {Art() + " --site " + Path("upward") + out, 2,
       "cannot read the site '" + Path("upward") + "': 'up': a symbolic link to a folder that holds it"},
      {Art() + " --site " + Path("itself") + out, 2,
       "cannot read the site '" + Path("itself") + "': 'sub/back': a symbolic link to a folder that holds it"},
  };
  // Taken after all the files above are in place; each run must leave exactly these names.
  std::set<std::string> before = Listing(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = Yex("make " + c.args);
    EXPECT_EQ(r.exitCode, c.code) << r.err;
    EXPECT_EQ(r.err.rfind("yexintro: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Exactly one line feed means the whole complaint is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(Listing(dir_), before) << "something was written";
  }
  // The listing holds names only, so the contents of the files already there are checked
  // separately.
  EXPECT_EQ(ReadFile(Path("full/keep.txt")), "mine");
  EXPECT_EQ(ReadFile(Path("a-file")), "mine");
}

}  // namespace
