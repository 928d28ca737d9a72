// `yexintro record --out FILE.ans`: the door's stream as a file. Played into
// the model of a caller's BBS terminal, it ends on the information screen
// cell for cell, and it goes no faster than the line it was made for.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door_terminal.h"
#include "pc/machine.h"
#include "pc/options.h"
#include "pc/textscreen.h"
#include "test_support.h"

namespace {

const std::string kBinary = YEX_BINARY;

// The information screen as the intro leaves it on its own text screen.
model::TextScreen InformationScreen(int effect) {
  yex::IntroOptions intro;
  intro.effect = effect;
  intro.seed = 0;
  yex::Machine machine(yex::MakeVirtualClock(), yex::ConfigFor(intro));
  machine.ScheduleKey(yex::SecondsToTicks(2), 0x1C0D);
  machine.Run();
  return model::TheTextScreen;
}

// The PC's colour number in ANSI's order.
int Ansi(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8); }

std::string TempPath(const std::string& name) {
  return std::string(::testing::TempDir()) + "yex-ansi-" + std::to_string(getpid()) + "-" + name;
}

// The stream as `record` writes it.
std::string Record(const std::vector<std::string>& options, const std::string& name) {
  std::string path = TempPath(name);
  std::vector<std::string> args = {kBinary, "record", "--out", path};
  args.insert(args.end(), options.begin(), options.end());
  yextest::ProcessResult run = yextest::RunProcess(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string bytes = yextest::ReadFile(path);
  std::remove(path.c_str());
  return bytes;
}

// Where the graphics end: the door gives the cursor back before the text.
size_t GraphicsBytes(const std::string& stream) {
  size_t end = stream.find("\x1b[0m\x1b[?25h");
  EXPECT_NE(end, std::string::npos) << "the stream never leaves the graphics";
  return end;
}

struct Case {
  const char* what;
  std::vector<std::string> options;
  bool utf8;
};

TEST(RecordAnsi, TheStreamEndsOnTheInformationScreenCellForCell) {
  const std::vector<Case> cases = {
      {"code page 437 at the default speed", {"--effect", "wave"}, false},
      {"code page 437, every frame", {"--effect", "trail", "--baud", "0"}, false},
      {"a slow line", {"--effect", "wave", "--baud", "2400", "--key-at", "2"}, false},
      {"UTF-8 and 24-bit colour", {"--effect", "trail", "--charset", "utf-8", "--baud", "115200"}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string stream = Record(c.options, "case" + std::to_string(n++) + ".ans");
    ASSERT_GT(GraphicsBytes(stream), 200u);
    yextest::DoorTerminal terminal(c.utf8);
    terminal.Feed(stream);
    EXPECT_EQ(terminal.unknown(), 0);
    EXPECT_EQ(terminal.scrolls(), 0);
    const model::TextScreen info = InformationScreen(c.options[1] == "wave" ? yex::EffectNamed("wave")
                                                                            : yex::EffectNamed("trail"));
    const auto vga = yextest::DoorTerminal::VgaPalette();
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const yextest::TermCell& cell = terminal.Cell(row, column);
        const int attribute = info.AttributeAt(row, column);
        ASSERT_EQ(cell.glyph, info.CharAt(row, column)) << "row " << row << " column " << column;
        // The colours as shown: the 16 through the terminal's palette, or
        // the same in 24 bits.
        ASSERT_EQ(terminal.Background(row, column), vga[size_t(Ansi(attribute >> 4 & 7))])
            << "row " << row << " column " << column;
        if (info.CharAt(row, column) != ' ') {
          ASSERT_EQ(terminal.Foreground(row, column), vga[size_t(Ansi(attribute & 15))])
              << "row " << row << " column " << column;
        }
      }
    }
  }
}

// The animation plays at the speed of its line: the same run at a quarter
// of the speed holds about a quarter of the bytes (the rest were frames the
// line had no time for), and with no limit every frame is shown whole.
TEST(RecordAnsi, TheLineSpeedDropsFrames) {
  const size_t fast = GraphicsBytes(Record({"--effect", "wave", "--baud", "38400"}, "fast.ans"));
  const size_t slow = GraphicsBytes(Record({"--effect", "wave", "--baud", "9600"}, "slow.ans"));
  const size_t every = GraphicsBytes(Record({"--effect", "wave", "--baud", "0"}, "every.ans"));
  EXPECT_NEAR(double(slow) / double(fast), 0.25, 0.03) << slow << " and " << fast << " bytes";
  EXPECT_GT(every, 4 * fast);
  // Each second of the line is its baud rate over ten bits a byte, at most.
  EXPECT_LE(double(fast), 3840.0 * 7.0);
}

TEST(RecordAnsi, OptionsThatDoNotFitAreRefused) {
  struct Refusal {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Refusal> refusals = {
      {{"--out", TempPath("x.gif"), "--baud", "2400"}, "--baud is for an ANSI stream (.ans)"},
      {{"--out", TempPath("x.raw"), "--charset", "utf-8"}, "--charset is for an ANSI stream (.ans)"},
      {{"--out", TempPath("x.ans"), "--duration", "2"}, "--duration does not go with an ANSI stream"},
      {{"--out", TempPath("x.ans"), "--break-at", "2"}, "--break-at does not go with an ANSI stream"},
      {{"--out", TempPath("x.ans"), "--charset", "latin1"}, "--charset"},
  };
  for (const Refusal& r : refusals) {
    std::vector<std::string> args = {kBinary, "record"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    yextest::ProcessResult run = yextest::RunProcess(args);
    EXPECT_NE(run.exitCode, 0) << r.message;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    struct stat st;
    EXPECT_NE(stat(r.args[1].c_str(), &st), 0) << r.args[1] << " was written";
  }
}

}  // namespace
