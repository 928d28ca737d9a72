// The information screen as YEXTEST.EXE read it back from the DOS text
// screen (written by tests/dos_run.sh) against our model's text screen after
// the same run on the host.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/textscreen.h"

namespace {

// One recorded DOS run and how to repeat it on the host: file is the dump's name, ctrlBreak picks
// how the run is ended, and exitCode is what Run must then return.
struct ScreenCase {
  const char* file;
  bool ctrlBreak;
  int exitCode;
  uint8_t rows;  // of the text mode at start
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.file; }

class DosScreen : public testing::TestWithParam<ScreenCase> {};

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_P(DosScreen, EqualsTheModelsTextScreen) {
  const ScreenCase& c = GetParam();
  std::vector<uint8_t> dos = ReadAll(std::string(YEX_DOS_OUT) + "/" + c.file);
  // A missing file and an empty one both read as no bytes, so either skips the case.
  if (dos.empty()) GTEST_SKIP() << "no DOS run (dos_dosbox skipped or failed)";

  yex::MachineConfig config;
  config.textRows = c.rows;
  yex::Machine machine(yex::MakeVirtualClock(), config);
  if (c.ctrlBreak) {
    machine.ScheduleBreak(1);
  } else {
    machine.PostKey(0x1C0D);
  }
  EXPECT_EQ(machine.Run(), c.exitCode);
  const model::TextScreen& screen = model::TheTextScreen;

  // Five header bytes come before the cells: mode, columns, rows, cursor row, cursor column. These
  // checks are fatal because the loop below indexes by the model's size.
  ASSERT_GE(dos.size(), 5u);
  EXPECT_EQ(dos[0], 3) << "text mode";
  ASSERT_EQ(dos[1], screen.columns);
  ASSERT_EQ(dos[2], screen.rows);
  EXPECT_EQ(dos[3], screen.cursorRow);
  EXPECT_EQ(dos[4], screen.cursorColumn);
  ASSERT_EQ(dos.size(), 5u + 2u * screen.columns * screen.rows);
  for (int row = 0; row < screen.rows; ++row) {
    std::string text, attributes, expectedAttributes;
    for (int column = 0; column < screen.columns; ++column) {
      // Two bytes a cell, character then attribute: at 80 columns, row 1, column 2 starts at 5 + 2
      // * 82 = 169.
      size_t at = 5 + 2 * (row * screen.columns + column);
      text += char(dos[at]);
      // Two letters an attribute, high nibble then low, keep a mismatch readable: 1Fh becomes
      // "Bp".
      attributes += char('A' + (dos[at + 1] >> 4)) + std::string(1, char('a' + (dos[at + 1] & 15)));
      uint8_t a = screen.AttributeAt(row, column);
      expectedAttributes += char('A' + (a >> 4)) + std::string(1, char('a' + (a & 15)));
    }
    EXPECT_EQ(text, screen.RowText(row)) << "row " << row;
    EXPECT_EQ(attributes, expectedAttributes) << "attributes of row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, DosScreen,
                         testing::Values(ScreenCase{"RUN.SCR", false, 0, 25}, ScreenCase{"BREAK.SCR", true, 255, 25},
                                         ScreenCase{"TALL.SCR", false, 0, 50}),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
  // Test names must be unique within the suite, so another 25-row key case would need a name of
  // its own.
  const ScreenCase& c = info.param;
  if (c.ctrlBreak) return std::string("CtrlBreak");
  return std::string(c.rows > 25 ? "From80x50" : "KeyEndsTheEffect");
});

}  // namespace
