// The command lines of yexintro and yex-sc5 as a user meets them: what is
// refused, in which words and with which exit code, with nothing written;
// and that an option means the same wherever it stands.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "pc/options.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using yextest::ProcessResult;

// Runs yexintro and yex-sc5 as child processes and checks their exit codes, their output and what
// they leave on disk. The fixture's tests hand tables of bad command lines to ExpectRefused, which
// runs each through RunCut and then counts the entries of a temporary folder made afresh for the
// test. Where two command lines should mean the same, both are run and their standard output is
// compared byte for byte. The last test starts no process: it calls the conversions from seconds
// to clock units directly.
const std::string kBinary = YEX_BINARY;
const std::string kTool = YEX_SC5_TOOL;
const std::string kPicture = std::string(YEX_SOURCE_DIR) + "/assets/intro.sc5";

// A run that, before its command line was checked, could record for ever
// or wait for a writer for ever is cut off here instead.
ProcessResult RunCut(const std::string& program, const std::vector<std::string>& args) {
  // timeout ends the run after 20 seconds and then exits with 124 itself. No test here expects
  // that code, so a program that hangs shows as a wrong exit code and the rest of the suite goes
  // on.
  std::vector<std::string> command{"/usr/bin/timeout", "20", program};
  command.insert(command.end(), args.begin(), args.end());
  return yextest::RunProcess(command);
}

// Puts quotes round each argument so that an empty one can be seen in a failure message:
// {"--seed", ""} becomes '--seed' ''. It is for reading only; a quote inside an argument is not
// escaped.
std::string Shown(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += (s.empty() ? "'" : " '") + a + "'";
  return s;
}

// A folder for the outputs, which must stay as it was; it holds a FIFO
// with no writer and a folder with a file in it.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/yex-command-line-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // Opening a FIFO for reading normally blocks until a writer comes. A program that opens its
    // input before looking at what kind of file it is would therefore hang until RunCut's limit.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_directory(dir_ / "full");
    // The stream is a temporary and closes at the end of this statement, so the byte is in the
    // file before a program is started.
    std::ofstream(dir_ / "full" / "keep").put('x');
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Counts at every depth: after SetUp it gives 3, for fifo, full and full/keep. Being a count, it
  // notices files added or removed, not changed contents.
  size_t Entries() const {
    return size_t(std::distance(fs::recursive_directory_iterator(dir_), fs::recursive_directory_iterator()));
  }

  // The message is given without the program's name and without the line feed, since ExpectRefused
  // adds both. A row may leave the code out and then expects 2, the exit code for wrong use.
  struct Refusal {
    std::vector<std::string> args;
    std::string message;  // all of standard error after the program's name
    int code = 2;
  };

  // Each is refused with exactly its one line, and leaves nothing behind.
  void ExpectRefused(const std::string& program, const std::string& name, const std::vector<Refusal>& cases) {
    // Taken once for the whole table, so a file left by one case also fails the cases after it;
    // the first failure reported is the one to look at.
    const size_t before = Entries();
    for (const Refusal& c : cases) {
      ProcessResult r = RunCut(program, c.args);
      EXPECT_EQ(r.exitCode, c.code) << Shown(c.args) << "\n" << r.err;
      // The whole of standard error has to match, so an extra warning or a second line fails as
      // surely as a wrong word. EXPECT rather than ASSERT lets the remaining rows run after a
      // failure.
      EXPECT_EQ(r.err, name + ": " + c.message + "\n") << Shown(c.args);
      EXPECT_EQ(Entries(), before) << Shown(c.args) << " left something behind";
    }
  }

  fs::path dir_;
};

// Two refusals are told apart. Text in a notation that is not taken is quoted back with the kind
// of number wanted, while a well-formed number outside the range is shown without quotes. For
// --blue, 0x10 gets the first and 30 gets the second.
TEST_F(CommandLineTest, NumbersAreDecimalFiniteAndInRange) {
  const std::string gif = Path("run.gif"), png = Path("still.png");
  // Some rows sit on an edge. 4294967296 is one more than 32 bits hold and would wrap to 0. An
  // exponent is refused in a whole number (1e99) but read in a time, so 1e12 fails by its range,
  // as does 1e400, which is too large for a double. "-1" after an option is its value, not another
  // option. A duration of 0.001 s lies in the range but is below 1/70 s, about 0.0143 s.
  ExpectRefused(
      kBinary, "yexintro",
      {
          {{"--blue", "0x10"}, "--blue: '0x10' is not a decimal whole number in 0..29"},
          {{"--blue", "30"}, "--blue: 30 is not in 0..29"},
          {{"--seed", ""}, "--seed: '' is not a decimal whole number in 0..4294967295"},
          {{"--seed", "4294967296"}, "--seed: 4294967296 is not in 0..4294967295"},
          {{"--heap", "1e99"}, "--heap: '1e99' is not a decimal whole number in 0..1048576"},
          {{"--heap", "-1"}, "--heap: -1 is not in 0..1048576"},
          {{"--effect", "1"}, "--effect: '1' is not trail or wave"},
          {{"--terminal-fps", "nan"}, "--terminal-fps: 'nan' is not a decimal number in 1..1000 frames a second"},
          {{"--terminal-fps", "inf"}, "--terminal-fps: 'inf' is not a decimal number in 1..1000 frames a second"},
          {{"record", "--out", gif, "--key-at", "nan"},
           "--key-at: 'nan' is not a decimal number in 0..1000000 seconds"},
          {{"record", "--out", gif, "--hold-text", "inf"},
           "--hold-text: 'inf' is not a decimal number in 0..600 seconds"},
          {{"record", "--out", gif, "--duration", "nan"},
           "--duration: 'nan' is not a decimal number in 0..1000000 seconds"},
          {{"record", "--out", gif, "--break-at", "-nan"},
           "--break-at: '-nan' is not a decimal number in 0..1000000 seconds"},
          {{"record", "--out", gif, "--key-at", "0x1p3"},
           "--key-at: '0x1p3' is not a decimal number in 0..1000000 seconds"},
          {{"record", "--out", gif, "--key-at", "1e12"}, "--key-at: 1e12 is not in 0..1000000 seconds"},
          {{"record", "--out", png, "--at", "1e400"}, "--at: 1e400 is not in 0..1000000 seconds"},
          {{"record", "--out", gif, "--key-at", "-1"}, "--key-at: -1 is not in 0..1000000 seconds"},
          {{"record", "--out", gif, "--duration", "0.001"}, "--duration: 0.001 is shorter than one retrace (1/70 s)"},
          {{"record", "--format", "rgb24", "--out", Path("a.rgb"), "--scale", "0x2"},
           "--scale: '0x2' is not a decimal whole number in 1..8"},
          {{"dump", "--effect", "trail", "--frames", "010.5", "--out", "-"},
           "--frames: '010.5' is not a decimal whole number in 0..100000000"},
      });
}

TEST_F(CommandLineTest, WrongUseOfRecordAndDumpIsExitCodeTwo) {
  // These values are well formed and fail against something else. The time 1000 is inside
  // 0..1000000 but past the 8.932 s of this recording, and the --frames targets fail by what is on
  // disk or by the format chosen. Path("frames") does not exist beforehand, so creating it before
  // the refusal would change the entry count.
  ExpectRefused(kBinary, "yexintro",
                {
                    {{"record", "--out", Path("still.png"), "--at", "1000"},
                     "--at 1000.000 is after the end of the recording (8.932 s)"},
                    {{"record", "--frames", Path("full")},
                     "cannot write into '" + Path("full") + "': the folder is not empty"},
                    {{"record", "--frames", Path("full/keep")},
                     "cannot write into '" + Path("full/keep") + "': it is not a folder"},
                    {{"record", "--format", "gif", "--frames", Path("frames")},
                     "--frames writes PNG files; --format gif does not go with it"},
                    {{"dump", "--effect", "trail", "--frames", "1", "--out", ""}, "--out: the name is empty"},
                    {{"record", "--out", ""}, "--out: the name is empty"},
                    {{"--picture", "", "record", "--out", "-"}, "--picture: the name is empty"},
                });
}

TEST_F(CommandLineTest, OptionsThatDoNotApplyAreRefused) {
  // The first two rows hold the same option after and before the subcommand and expect the same
  // words. --unpaced has two answers: dump calls it an option for the live intro, while record
  // explains that it needs the real clock. The table is a named vector because rows may be added
  // to it below.
  std::vector<Refusal> cases{
      {{"record", "--out", "-", "--terminal"}, "--terminal is for the intro shown live, not for 'yexintro record'"},
      {{"--terminal", "record", "--out", "-"}, "--terminal is for the intro shown live, not for 'yexintro record'"},
      {{"dump", "--effect", "wave", "--frames", "1", "--out", "-", "--terminal-fps", "10"},
       "--terminal-fps is for the intro shown live, not for 'yexintro dump'"},
      {{"dump", "--effect", "wave", "--frames", "1", "--out", "-", "--seed", "3"},
       "--seed does not go with 'yexintro dump'"},
      {{"--heap", "100000", "dump", "--effect", "wave", "--frames", "1", "--out", "-"},
       "--heap does not go with 'yexintro dump'"},
      {{"dump", "--effect", "wave", "--frames", "1", "--out", "-", "--unpaced"},
       "--unpaced is for the intro shown live, not for 'yexintro dump'"},
      {{"--unpaced", "record", "--out", "-"},
       "--unpaced needs the real clock; a recording always paces the wave-lines"},
      {{"--out", Path("run.gif")}, "--out is an option of 'yexintro record', 'yexintro dump' or 'yexintro make'"},
      {{"--site", Path("site")}, "--site is an option of 'yexintro make'"},
      {{"record", "--out", "-", "--no-site"}, "--no-site is an option of 'yexintro make'"},
      {{"make", "--out", Path("made"), "--terminal"}, "--terminal does not go with 'yexintro make'"},
      {{"--heap", "100000", "make", "--out", Path("made")}, "--heap does not go with 'yexintro make'"},
      {{"--at", "3"}, "--at is an option of 'yexintro record'"},
      {{"dump", "--effect", "wave", "--frames", "1", "--out", "-", "--key-at", "3"},
       "--key-at is an option of 'yexintro record'"},
  };
#ifdef YEX_HAVE_WINDOW
  // These two options are tested only where YEX_HAVE_WINDOW is defined. The log is named inside
  // the fixture's folder, so opening it before the refusal would be noticed.
  cases.push_back({{"record", "--out", "-", "--frame-log", Path("log")},
                   "--frame-log is for the intro shown live, not for 'yexintro record'"});
  cases.push_back({{"record", "--out", "-", "--fullscreen"},
                   "--fullscreen is for the intro shown live, not for 'yexintro record'"});
#endif
  ExpectRefused(kBinary, "yexintro", cases);
}

TEST_F(CommandLineTest, UnknownMissingAndExtraArguments) {
  // The hint names the help of the subcommand read so far, or the general help when there is none
  // yet. An unknown option is reported without its value, so --bogus=3 reads as --bogus. In the
  // rows with "--" before record, the word is no longer a subcommand, which is why their hint
  // stays with 'yexintro --help'.
  ExpectRefused(kBinary, "yexintro",
                {
                    {{"--bogus"}, "unknown option --bogus; run 'yexintro --help' for the options"},
                    {{"--bogus=3"}, "unknown option --bogus; run 'yexintro --help' for the options"},
                    {{"record", "--out", "-", "--bogus"},
                     "unknown option --bogus; run 'yexintro record --help' for the options"},
                    {{"bogus"}, "unknown subcommand 'bogus'; the subcommands are record, dump, door and make"},
                    {{"record", "--out", "-", "extra"},
                     "unexpected argument 'extra'; run 'yexintro record --help' for the options"},
                    {{"--seed"}, "--seed needs a value"},
                    {{"record", "--out"}, "--out needs a value"},
                    {{"--blue", "3", "--blue", "4"}, "--blue is given more than once"},
                    {{"dump", "--frames", "3", "--out", "-"}, "'yexintro dump' needs --effect trail|wave"},
                    {{"--unpaced=maybe"}, "--unpaced is a flag: give it without a value"},
                    // After "--" every argument is one, whatever it looks like.
                    {{"--", "record"}, "unexpected argument 'record'; run 'yexintro --help' for the options"},
                    {{"--seed", "3", "--", "record", "--out", "-"},
                     "unexpected argument 'record'; run 'yexintro --help' for the options"},
                    {{"--", "--bogus"}, "unexpected argument '--bogus'; run 'yexintro --help' for the options"},
                    {{"record", "--out", "-", "--", "dump"},
                     "unexpected argument 'dump'; run 'yexintro record --help' for the options"},
                });
}

// Every option with a set of choices takes them in any case, and refuses
// anything else in the same words.
TEST_F(CommandLineTest, ChoicesInAnyCaseAndOneRefusal) {
  // Has to stay absent. The spellings that are accepted, such as UTF8 and On, are recognised by
  // getting as far as the error for this file instead of being refused as a choice.
  const std::string missing = Path("no-such-door32.sys");
  ExpectRefused(
      kBinary, "yexintro",
      {
          {{"door", "--charset", "latin1"}, "--charset: 'latin1' is not cp437 or utf-8"},
          {{"door", "--palette", "always"}, "--palette: 'always' is not auto, on or off"},
          {{"--terminal-graphics", "ascii"}, "--terminal-graphics: 'ascii' is not auto, kitty, sixel or blocks"},
          {{"record", "--out", "-", "--format", "jpeg"},
           "--format: 'jpeg' is not raw, gif, png, mp4, webm, mkv, rgb24 or ans"},
          {{"dump", "--effect", "plasma", "--frames", "1", "--out", "-"}, "--effect: 'plasma' is not trail or wave"},
          // Taken: what refuses these is the missing drop file.
          {{"door", "--charset", "UTF8", "--palette", "On", missing},
           "cannot read the drop file " + missing + ": No such file or directory"},
          {{"door", "--charset", "Utf-8", "--palette", "OFF", missing},
           "cannot read the drop file " + missing + ": No such file or directory"},
      });
  ExpectRefused(kTool, "yex-sc5",
                {
                    {{"render", kPicture, Path("x.png"), "--colours", "green"},
                     "--colours: 'green' is not own or trail"},
                });
  // The same bytes as the name in small letters.
  struct Pair {
    std::string program;
    std::vector<std::string> a, b;
  };
  // Output goes to "-" so that the bytes can be compared without files. The runs are kept short:
  // 0.1 s is about seven retraces at 70 a second.
  const Pair pairs[] = {
      {kBinary,
       {"record", "--format", "GIF", "--out", "-", "--duration", "0.1"},
       {"record", "--format", "gif", "--out", "-", "--duration", "0.1"}},
      {kBinary,
       {"dump", "--effect", "Wave", "--frames", "2", "--out", "-"},
       {"dump", "--effect", "wave", "--frames", "2", "--out", "-"}},
      {kTool, {"render", kPicture, "-", "--colours", "TRAIL"}, {"render", kPicture, "-", "--colours", "trail"}},
  };
  for (const Pair& p : pairs) {
    ProcessResult a = RunCut(p.program, p.a), b = RunCut(p.program, p.b);
    EXPECT_EQ(a.exitCode, 0) << Shown(p.a) << "\n" << a.err;
    // Without this check two runs that both wrote nothing would count as equal.
    EXPECT_FALSE(a.out.empty()) << Shown(p.a);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary outputs on a failure;
    // the two command lines say enough.
    EXPECT_TRUE(a.out == b.out) << Shown(p.a) << " and " << Shown(p.b) << " differ";
  }
}

TEST_F(CommandLineTest, YexSc5) {
  const std::string fifo = Path("fifo");
  // The render-raw rows show the order of the checks. With --record 0 the range is reported
  // although the input is a FIFO, so options are checked before the input is looked at. With 010
  // the leading zero is accepted, and the run gets as far as refusing the FIFO. An argument
  // without dashes is named by its bare name, as in "out: the name is empty".
  ExpectRefused(kTool, "yex-sc5",
                {
                    {{}, "give a subcommand: from-png, to-png or info; run 'yex-sc5 --help' for the options"},
                    {{"bogus"}, "unknown subcommand 'bogus'; the subcommands are from-png, to-png and info"},
                    {{"from-png", "a.png"}, "'yex-sc5 from-png' needs the argument 'out'"},
                    {{"--", "info", kPicture}, "unexpected argument 'info'; run 'yex-sc5 --help' for the options"},
                    {{"render", kPicture, Path("x.png"), "--scale", "0x2"},
                     "--scale: '0x2' is not a decimal whole number in 1..8"},
                    {{"render", kPicture, Path("x.png"), "--colours", "1"}, "--colours: '1' is not own or trail"},
                    {{"render-raw", fifo, Path("x.png"), "--record", "010"},
                     "cannot read '" + fifo + "': not a regular file"},
                    {{"render-raw", fifo, Path("x.png"), "--record", "0"}, "--record: 0 is not in 1..1000000000"},
                    {{"to-png", kPicture, ""}, "out: the name is empty"},
                    {{"info", fifo}, "cannot read '" + fifo + "': not a regular file"},
                    {{"from-png", fifo, Path("x.sc5")}, "cannot read '" + fifo + "': not a regular file"},
                    {{"info", Path("full")}, "cannot read '" + Path("full") + "': not a regular file"},
                });
  ProcessResult version = RunCut(kTool, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "yex-sc5 0.1.0\n");
}

TEST_F(CommandLineTest, APictureThatIsNotARegularFile) {
  const std::string fifo = Path("fifo");
  // A FIFO and a folder get the same words. The picture has to be refused before the output is
  // opened, or run.gif would be left behind.
  ExpectRefused(kBinary, "yexintro",
                {
                    {{"--picture", fifo, "record", "--out", Path("run.gif")},
                     "cannot read '" + fifo + "': not a regular file"},
                    {{"--picture", Path("full"), "record", "--out", "-"},
                     "cannot read '" + Path("full") + "': not a regular file"},
                });
}

// Looser than the tables above, as it looks for a part of the text only, but it also covers the
// exit codes 0 and 1: help and version succeed, and output that cannot be written is a failure of
// the run, not wrong use.
TEST(CommandLine, WrongUseGetsAMessageAndExitCodeTwo) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;  // part of standard error, or of standard output for 0
  };
  // Nothing can be created under /proc, not even by root, so this fails whoever runs the tests. A
  // folder without write permission would not stop root.
  const std::string unwritable = "/proc/yex/cannot.raw";
  const Case cases[] = {
      {{"--bogus"}, 2, "--bogus"},
      {{"--effect", "plasma"}, 2, "plasma"},
      {{"--blue", "30"}, 2, "30"},
      {{"--heap", "-1"}, 2, "-1"},
      {{"record"}, 2, "--out"},
      {{"record", "--out", "-", "--unpaced"}, 2, "--unpaced"},
      {{"record", "--out", "-", "--key-at", "-1"}, 2, "-1"},
      {{"dump", "--effect", "trail", "--out", "-"}, 2, "--frames"},
      {{"record", "--out", unwritable}, 1, "cannot write '/proc/yex/cannot.raw'"},
      {{"--help"}, 0, "--effect"},
      {{"--version"}, 0, "yexintro 0.1.0"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{kBinary};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Run without RunCut's time limit, so a row added here must be one that ends by itself.
    ProcessResult r = yextest::RunProcess(args);
    EXPECT_EQ(r.exitCode, c.code) << c.args[0];
    // What was asked for goes to standard output and complaints go to standard error; the expected
    // code decides which of the two is searched.
    const std::string& where = c.code == 0 ? r.out : r.err;
    EXPECT_NE(where.find(c.message), std::string::npos) << c.args[0] << ": " << where;
  }
}

// Each pair gives the same bytes on standard output, and not nothing.
TEST(CommandLine, AnOptionMeansTheSameWhereverItStands) {
  struct Pair {
    std::vector<std::string> a, b;
  };
  const std::vector<std::string> dumpWave{"dump", "--frames", "2", "--out", "-", "--effect", "wave"};
  // Takes the base arguments by value, so dumpWave itself stays as it is and can be extended again
  // in another row.
  auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // Besides position, the last two rows fix that a leading zero does not mean octal: 010 is ten
  // and not eight, 0100 is a hundred and not 64. The first row has to stay first, because its
  // command is run again below as pairs[0].
  const Pair pairs[] = {
      {{"--scale", "3", "record", "--format", "rgb24", "--out", "-", "--duration", "0.05"},
       {"record", "--format", "rgb24", "--out", "-", "--duration", "0.05", "--scale", "3"}},
      {{"--effect", "wave", "--blue", "7", "dump", "--frames", "2", "--out", "-"}, with(dumpWave, {"--blue", "7"})},
      {{"--picture", kPicture, "dump", "--frames", "2", "--out", "-", "--effect", "trail"},
       {"dump", "--frames", "2", "--out", "-", "--effect", "trail", "--picture", kPicture}},
      {with(dumpWave, {"--blue", "010"}), with(dumpWave, {"--blue", "10"})},
      {{"record", "--out", "-", "--duration", "0.2", "--seed", "0100", "--key-at", "00.1"},
       {"record", "--out", "-", "--duration", "0.2", "--seed", "100", "--key-at", "0.1"}},
  };
  for (const Pair& p : pairs) {
    ProcessResult a = RunCut(kBinary, p.a), b = RunCut(kBinary, p.b);
    EXPECT_EQ(a.exitCode, 0) << Shown(p.a) << "\n" << a.err;
    EXPECT_EQ(b.exitCode, 0) << Shown(p.b) << "\n" << b.err;
    EXPECT_FALSE(a.out.empty()) << Shown(p.a);
    EXPECT_TRUE(a.out == b.out) << Shown(p.a) << " and " << Shown(p.b) << " differ";
  }
  // Record's own --scale, wherever it stands: three times as wide and high.
  ProcessResult scaled = RunCut(kBinary, pairs[0].a);
  ProcessResult plain = RunCut(kBinary, {"record", "--format", "rgb24", "--out", "-", "--duration", "0.05"});
  // At scale 3 a frame has 3 x 3 = 9 times the pixels, and raw rgb24 grows in step with them. This
  // also rules out that the first pair agreed merely because --scale was ignored in both places.
  EXPECT_EQ(scaled.out.size(), 9 * plain.out.size());
}

TEST(CommandLine, HelpAndVersion) {
  // --help stands before the subcommand and still has to give the help of record, not the general
  // one.
  ProcessResult help = RunCut(kBinary, {"--help", "record"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: yexintro record [OPTIONS]"), std::string::npos) << help.out;
  // What a value may be, where the help names it.
  for (const char* shown : {"--scale 1..8 (default 1)", "--format raw|gif|png|mp4|webm|mkv|rgb24"}) {
    EXPECT_NE(help.out.find(shown), std::string::npos) << shown << "\n" << help.out;
  }
  ProcessResult version = RunCut(kBinary, {"--version"});
  EXPECT_EQ(version.out, "yexintro 0.1.0\n");
}

// Times the clock cannot hold are refused rather than wrapped.
TEST(SecondsToTicks, RefusesWhatTheClockCannotHold) {
  EXPECT_EQ(yex::SecondsToTicks(0), 0u);
  // The upper limit itself is allowed. The product is formed in 64 bits, so the expected value is
  // not cut short.
  EXPECT_EQ(yex::SecondsToTicks(yex::kMaxSeconds), uint64_t(yex::kMaxSeconds) * yex::kTicksPerSecond);
  // Chosen close to the edges: a negative time too small to matter must not be rounded to 0, and
  // nextafter gives the very next double above the limit. NaN needs its own row because every
  // less-than or greater-than comparison with it is false, so a test for "too small or too large"
  // alone lets it pass.
  const double refused[] = {-1e-9, std::nextafter(yex::kMaxSeconds, 2 * yex::kMaxSeconds), 1e12,
                            std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (double s : refused) {
    EXPECT_THROW(yex::SecondsToTicks(s), yex::UsageError) << s;
    EXPECT_THROW(yex::SecondsToRetraces(s), yex::UsageError) << s;
  }
}

}  // namespace
