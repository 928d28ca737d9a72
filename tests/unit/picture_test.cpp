// The built-in picture: the fields its format fixes, and how it reaches the screen.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "picture/picture.h"
#include "test_support.h"
#include "pc/adapter.h"
#include "vga/buffers.h"
#include "vga/palette.h"

namespace {

// A machine that shows `data` in place of the built-in picture.
yex::MachineConfig WithPicture(const std::vector<uint8_t>& data) {
  yex::MachineConfig config = yextest::DefaultConfig();
  // The config holds a bare pointer into `data`, so the vector has to outlive the run.
  config.picture = data.data();
  return config;
}

std::vector<uint8_t> BuiltIn() { return std::vector<uint8_t>(IntroPicture, IntroPicture + IntroPictureSize); }

TEST(IntroPicture, HeaderAndPaletteAreTheFixedOnes) {
  const std::vector<uint8_t> header{0xFE, 0x00, 0x00, 0x9F, 0x76, 0x00, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(IntroPicture, IntroPicture + 7), header);
  const std::vector<uint8_t> palette{0x00, 0x00, 0x00, 0x00, 0x75, 0x07, 0x22, 0x02, 0x73, 0x07, 0x33,
                                     0x03, 0x70, 0x00, 0x40, 0x00, 0x55, 0x05, 0x70, 0x06, 0x60, 0x05,
                                     0x50, 0x04, 0x40, 0x03, 0x44, 0x04, 0x66, 0x06, 0x77, 0x07};
  EXPECT_EQ(std::vector<uint8_t>(IntroPicture + PicturePaletteOffset, IntroPicture + IntroPictureSize), palette);
}

TEST(IntroPicture, UnshownPartsAreZeroAndTheArtLiesWhereTheEffectsExpectIt) {
  // 200 rows of 128 bytes follow the 7-byte header, so the shown part ends at byte 7 + 25600 =
  // 25607.
  for (int offset = 7 + 128 * 200; offset < PicturePaletteOffset; ++offset)
    ASSERT_EQ(IntroPicture[offset], 0) << offset;
  auto pixel = [](int row, int column) {
    // Two pixels share a byte, the left one in the high half: column 5 of row 1 is the low half of
    // byte 7 + 128 + 2 = 137.
    uint8_t b = IntroPicture[7 + 128 * row + column / 2];
    return column % 2 == 0 ? b >> 4 : b & 15;
  };
  // The start values lie outside the picture, so the first pixel found replaces all four, and a
  // blank picture fails the checks below.
  int minRow = 999, maxRow = -1, minCol = 999, maxCol = -1;
  for (int r = 0; r < 200; ++r) {
    for (int c = 0; c < 256; ++c) {
      if (pixel(r, c) == 0) continue;
      minRow = std::min(minRow, r);
      maxRow = std::max(maxRow, r);
      minCol = std::min(minCol, c);
      maxCol = std::max(maxCol, c);
    }
  }
  EXPECT_GE(minRow, 2);
  EXPECT_LE(maxRow, 177);
  EXPECT_EQ(minCol, 0);
  EXPECT_EQ(maxCol, 255);
}

TEST(DrawIntroPicture, PlacesThePictureAtColumnTwentyFive) {
  std::vector<uint8_t> data(IntroPictureSize, 0);
  data[7] = 0xF1;      // pixels 0 and 1 of row 0
  // 7 + 128 x 199 + 127 = 25606 is the last byte of the last row. Its halves 2 and 10 come out at
  // columns 25 + 254 = 279 and 280.
  data[25606] = 0x2A;  // pixels 254 and 255 of row 199
  yextest::RunInGraphics(
      [] {
    // The 9 tells columns the picture leaves alone from pixels it draws with value 0; both kinds
    // are checked below.
    std::memset(DisplayMemory, 9, ScreenBytes);
    DrawIntroPicture();
    EXPECT_EQ(GetPixel(25, 0, DisplayMemory), 15);
    EXPECT_EQ(GetPixel(26, 0, DisplayMemory), 1);
    EXPECT_EQ(GetPixel(279, 199, DisplayMemory), 2);
    EXPECT_EQ(GetPixel(280, 199, DisplayMemory), 10);
    for (int16_t y = 0; y < 200; ++y) {
      for (int16_t x = 0; x < 320; ++x) {
        bool inside = x >= 25 && x <= 280;
        uint8_t expected = inside ? uint8_t(0) : uint8_t(9);
        if ((x == 25 || x == 26) && y == 0) continue;
        if ((x == 279 || x == 280) && y == 199) continue;
        ASSERT_EQ(GetPixel(x, y, DisplayMemory), expected) << x << "," << y;
      }
    }
      },
      WithPicture(data));
}

TEST(LoadPicturePalette, ConvertsFifteenEntriesAndLeavesTheRest) {
  yextest::RunInGraphics([] {
    // Every entry starts as 1, 2, 3, so that an entry the load leaves alone, such as the
    // sixteenth, can be told from one it writes.
    for (int i = 0; i < 256; ++i) SetColor(uint8_t(i), 1, 2, 3);
    LoadPicturePalette();
    // A three-bit level times 8 gives the DAC level. Entry 9 is stored as 0x70, 0x06: red 7 and
    // blue 0 share the first byte, green 6 is in the second, which gives 56, 48, 0.
    const uint8_t expected[15][3] = {{0, 0, 0},    {0, 0, 0},   {56, 56, 40}, {16, 16, 16}, {56, 56, 24},
                                     {24, 24, 24}, {56, 0, 0},  {32, 0, 0},   {40, 40, 40}, {56, 48, 0},
                                     {48, 40, 0},  {40, 32, 0}, {32, 24, 0},  {32, 32, 32}, {48, 48, 48}};
    for (int k = 0; k < 15; ++k) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(model::TheAdapter.palette[3 * k + c], expected[k][c]) << k;
    }
    for (int i = 15; i < 256; ++i) {
      ASSERT_EQ(model::TheAdapter.palette[3 * i], 1);
      ASSERT_EQ(model::TheAdapter.palette[3 * i + 2], 3);
    }
  });
}

TEST(LoadPicturePalette, BitsTheFormatKeepsClearStillReachTheDacCutToSixBits) {
  std::vector<uint8_t> data = BuiltIn();
  data[PicturePaletteOffset + 0] = 0x77;  // 7, 7 with nothing extra
  data[PicturePaletteOffset + 1] = 0x07;
  // The extra bits change nothing on screen: bit 3 of a level adds 8 x 8 = 64, which six bits
  // cannot hold, so 120 and 248 both come out as 56, like the plain 7 of entry 0.
  data[PicturePaletteOffset + 2] = 0xFF;  // bit 7 and bit 3 of p set
  data[PicturePaletteOffset + 3] = 0xFF;  // bits 7..3 of q set
  yextest::RunInGraphics(
      [] {
    LoadPicturePalette();
    const uint8_t* p = model::TheAdapter.palette;
    EXPECT_EQ((std::array<uint8_t, 3>{p[0], p[1], p[2]}), (std::array<uint8_t, 3>{56, 56, 56}));
    // 15 x 8 = 120 for red and blue, 255 x 8 mod 256 = 248 for green; the
    // adapter keeps the low six bits of each.
    EXPECT_EQ((std::array<uint8_t, 3>{p[3], p[4], p[5]}), (std::array<uint8_t, 3>{120 & 63, 248 & 63, 120 & 63}));
      },
      WithPicture(data));
}

TEST(DrawIntroPicture, IgnoresEverythingButTheShownRowsAndFifteenEntries) {
  std::vector<uint8_t> shown;
  std::vector<uint8_t> table;
  auto screen = [&](const std::vector<uint8_t>& data) {
    yextest::RunInGraphics(
        [&] {
      DrawIntroPicture();
      LoadPicturePalette();
      // Copied out while the machine is still there, so the two runs can be compared afterwards.
      shown.assign(DisplayMemory, DisplayMemory + ScreenBytes);
      table.assign(model::TheAdapter.palette, model::TheAdapter.palette + 768);
        },
        WithPicture(data));
  };
  screen(BuiltIn());
  std::vector<uint8_t> before = shown, beforeTable = table;
  std::vector<uint8_t> changed = BuiltIn();
  // XOR with a value other than 0 changes each header byte whatever it held.
  for (int i = 0; i < 7; ++i) changed[i] ^= 0x5A;
  for (int i = 7 + 128 * 200; i < PicturePaletteOffset; ++i) changed[i] = 0xEE;
  // The two bytes of the sixteenth palette entry, which the load passes over.
  changed[30373] = 0x12;
  changed[30374] = 0x03;
  screen(changed);
  EXPECT_EQ(shown, before);
  EXPECT_EQ(table, beforeTable);
}

}  // namespace
