// The screen the test build left in B800h with a user's art in its area
// (written by tests/live/dos_art.sh) against the file: cell for cell as
// the ANSI file says, the rest cleared in its clear attribute, the cursor
// where our model of the text screen leaves it after the same run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "intro/infoscreen.h"
#include "pc/machine.h"
#include "pc/textscreen.h"
#include "screen/info_screen.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Hex(uint16_t cell) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", cell);
  return buf;
}

TEST(DosArt, TheScreenInB800hIsTheFilesCellForCell) {
  // The folder dos_art.sh leaves, or another such run's (the maker page's).
  const char* other = std::getenv("YEX_DOS_ART_OUT");
  const std::string out = other != nullptr ? other : YEX_DOS_ART_OUT;
  std::vector<uint8_t> dos = ReadAll(out + "/ART.SCR");
  if (dos.empty()) GTEST_SKIP() << "no DOS run with the art (dos_art skipped or failed)";
  yex::InfoScreen file = yex::LoadInfoScreen(out + "/info.ans");
  ASSERT_GT(file.rows, 3) << "the fixture fills several rows";
  ASSERT_TRUE(file.brightBackgrounds) << "the fixture asks for iCE colours";

  ASSERT_EQ(dos.size(), 5u + 2u * 80 * 25);
  EXPECT_EQ(dos[0], 3) << "text mode";
  EXPECT_EQ(dos[1], 80);
  EXPECT_EQ(dos[2], 25);
  for (int row = 0; row < 25; ++row) {
    std::string got, want;
    for (int column = 0; column < 80; ++column) {
      size_t at = 5 + 2 * size_t(row * 80 + column);
      got += Hex(uint16_t(dos[at] | dos[at + 1] << 8)) + " ";
      uint16_t cell = row < file.rows ? file.Cell(row, column) : uint16_t(' ' | file.clearAttribute << 8);
      want += Hex(cell) + " ";
    }
    EXPECT_EQ(got, want) << "row " << row + 1;
  }

  // The cursor, as the same screen leaves it on the modelled PC.
  std::vector<uint8_t> layout = yex::InfoScreenLayout(file);
  yex::MachineConfig config;
  config.infoScreen = layout.data();
  yex::Machine machine(yex::MakeVirtualClock(), config);
  machine.PostKey(0x1C0D);
  EXPECT_EQ(machine.Run(), 0);
  EXPECT_EQ(dos[3], model::TheTextScreen.cursorRow);
  EXPECT_EQ(dos[4], model::TheTextScreen.cursorColumn);
  EXPECT_EQ(model::TheTextScreen.brightBackgrounds, file.brightBackgrounds);
}

}  // namespace
