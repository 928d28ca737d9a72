// PNG pictures for --picture: the screen layout they become, the VGA levels
// of their colours, what is refused, and how the intro draws them.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/adapter.h"
#include "picture/picture.h"
#include "render/present.h"
#include "sc5/png_picture.h"
#include "sc5/sc5_file.h"
#include "test_support.h"
#include "vga/buffers.h"
#include "vga/palette.h"

namespace {

// A picture whose pixel (x, y) is (x + 3y) mod `colours`, with a palette of
// exact VGA colours.
yex::IndexedImage Image(int width, int height, int colours) {
  yex::IndexedImage image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    // With 16 colours each row is the one above shifted by three, so a picture placed a row or a
    // column off shows in the comparison.
    for (int x = 0; x < width; ++x) image.pixels.push_back(uint8_t((x + 3 * y) % colours));
  }
  for (int k = 0; k < colours; ++k) {
    // Keep `colours` at 16 or below: red is level 4k, so entry 15 has 60 and entry 16 would need
    // 64, past the six-bit range.
    image.palette.push_back(
        {yex::ComponentFromLevel6(4 * k), yex::ComponentFromLevel6(63 - k), yex::ComponentFromLevel6(k)});
  }
  return image;
}

uint8_t LayoutPixel(const std::vector<uint8_t>& layout, int x, int y) {
  uint8_t b = layout[size_t(y) * yex::kScreenPictureRowBytes + size_t(x / 2)];
  return x % 2 == 0 ? b >> 4 : b & 15;
}

TEST(PngPicture, LevelsAreTheOnesTheRecordingsWrite) {
  for (int level = 0; level < 64; ++level) {
    EXPECT_EQ(yex::ComponentFromLevel6(level), yex::Level8(uint8_t(level))) << level;
    EXPECT_EQ(yex::NearestLevel6(yex::ComponentFromLevel6(level)), level) << level;
  }
  for (int c = 0; c < 256; ++c) {
    // Tries all 64 levels instead of relying on a formula. Where two are equally near, either one
    // passes.
    int nearest = yex::NearestLevel6(uint8_t(c));
    for (int other = 0; other < 64; ++other) {
      ASSERT_LE(std::abs(yex::ComponentFromLevel6(nearest) - c), std::abs(yex::ComponentFromLevel6(other) - c))
          << "component " << c;
    }
  }
}

TEST(PngPicture, BothWidthsLandWhereTheScreenShowsThem) {
  struct Case {
    int width, height, column;
  };
  // A 256-wide picture starts at column 25, as the built-in one does, and a 320-wide one fills the
  // row. The two low heights show that missing rows are filled with 0.
  for (Case c : {Case{256, 200, 25}, Case{320, 200, 0}, Case{320, 7, 0}, Case{256, 1, 25}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    yex::IndexedImage image = Image(c.width, c.height, 16);
    yex::UserPicture p = yex::ScreenPictureFromPngBytes(yex::EncodeIndexedPng(image, 4), "in.png");
    ASSERT_TRUE(p.screenLayout);
    ASSERT_EQ(p.bytes.size(), yex::kScreenPictureBytes);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        int px = x - c.column;
        // For a 256-wide picture screen column 30 is picture column 5; columns 0..24 and 281..319
        // fall outside it and must be 0.
        uint8_t want = px >= 0 && px < c.width && y < c.height ? image.pixels[size_t(y * c.width + px)] : 0;
        ASSERT_EQ(LayoutPixel(p.bytes, x, y), want) << x << "," << y;
      }
    }
    EXPECT_EQ(p.bytes[yex::kScreenPictureCountOffset], 16);
    for (int k = 0; k < 16; ++k) {
      const uint8_t* level = &p.bytes[yex::kScreenPicturePaletteOffset + 3 * size_t(k)];
      EXPECT_EQ(level[0], 4 * k);
      EXPECT_EQ(level[1], 63 - k);
      EXPECT_EQ(level[2], k);
    }
    // Image() uses exact VGA colours only, so there is nothing rounded to report.
    EXPECT_TRUE(p.notes.empty());
  }
}

TEST(PngPicture, PaletteCountAndColoursBetweenLevels) {
  yex::IndexedImage small = Image(320, 10, 3);
  EXPECT_EQ(yex::ScreenPictureFromImage(small, "s.png").bytes[yex::kScreenPictureCountOffset], 3);
  yex::IndexedImage large = Image(320, 10, 4);
  // The count is cut to the 16 entries that a four-bit pixel can name; a long palette alone is no
  // reason to refuse a picture.
  large.palette.resize(256, {1, 2, 3});  // a long palette, its pixels below 16
  EXPECT_EQ(yex::ScreenPictureFromImage(large, "l.png").bytes[yex::kScreenPictureCountOffset], 16);

  yex::IndexedImage off = Image(320, 10, 4);
  off.palette[2] = {100, 255, 1};  // 100 and 1 lie between levels
  yex::UserPicture p = yex::ScreenPictureFromImage(off, "off.png");
  // Entry 2 starts 3 x 2 = 6 bytes into the palette. Component 100 is nearest to level 25, which
  // shows as 101; 255 is level 63 exactly, and 1 goes down to 0. The note quotes both the colour
  // asked for and the colour shown.
  EXPECT_EQ(p.bytes[yex::kScreenPicturePaletteOffset + 6], 25);
  EXPECT_EQ(p.bytes[yex::kScreenPicturePaletteOffset + 7], 63);
  EXPECT_EQ(p.bytes[yex::kScreenPicturePaletteOffset + 8], 0);
  ASSERT_EQ(p.notes.size(), 1u);
  EXPECT_NE(p.notes[0].find("2 (100,255,1) as (101,255,0)"), std::string::npos) << p.notes[0];
}

TEST(PngPicture, RefusesWhatItCannotShowSayingHowToMakeOne) {
  yex::IndexedImage many = Image(320, 4, 16);
  many.palette.resize(20, {0, 0, 0});
  // One pixel above 15 is what gets the picture refused, not the 20 palette entries. The range in
  // the message runs up to the highest index a pixel uses, 17.
  many.pixels[5] = 17;
  yex::IndexedImage shortPalette = Image(256, 4, 8);
  shortPalette.palette.resize(5);
  struct Case {
    const char* what;
    std::vector<uint8_t> png;
    const char* message;
  };
  const Case cases[] = {
      {"RGB", yex::EncodeRgbPng(320, 4, std::vector<uint8_t>(320 * 4 * 3, 9)),
       "'in.png' is RGB, not palette-based: save it as an indexed PNG with at most 16 colours (index 0 the "
       "background the wave-lines paint, 1 the black they stop at)"},
      {"neither width", yex::EncodeIndexedPng(Image(300, 4, 4)),
       "is 300x4 pixels; a picture is 256 or 320 wide and 1 to 200 rows high"},
      {"too high", yex::EncodeIndexedPng(Image(320, 201, 4)), "is 320x201 pixels"},
      {"more than 16 colours", yex::EncodeIndexedPng(many),
       "has more than 16 colours: 1 pixels use palette indices 16..17; a picture uses the indices 0..15 only"},
      {"not a PNG", {0x89, 'P', 'N', 'G'}, "is not a PNG file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      yex::ScreenPictureFromPngBytes(c.png, "in.png");
      ADD_FAILURE() << "accepted";
    } catch (const yex::Sc5Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // libpng writes no such file, but a reader may meet one.
  try {
    yex::ScreenPictureFromImage(shortPalette, "in.png");
    ADD_FAILURE() << "pixels past the palette accepted";
  } catch (const yex::Sc5Error& e) {
    EXPECT_NE(std::string(e.what()).find("uses palette index 7 but its palette has only 5"), std::string::npos)
        << e.what();
  }
}

// `png` with the size its IHDR chunk declares changed (and the chunk's CRC
// with it); the image data stays as it was.
std::vector<uint8_t> Declaring(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  // After the 8-byte signature and the 4-byte length, the chunk type is at 12, the width at 16,
  // the height at 20 and the CRC at 29. The CRC covers type and data, 4 + 13 = 17 bytes, so it is
  // computed after both sizes are written; with the old one the file would be refused for its
  // checksum instead.
  put(29, uint32_t(crc32(0, &png[12], 17)));
  return png;
}

// Sizes past what libpng takes at all are told as what they are, with what
// a picture may be, as those it takes are.
TEST(PngPicture, ASizeTooLargeForLibpngIsToldWithTheLimit) {
  std::vector<uint8_t> indexed = yex::EncodeIndexedPng(Image(320, 4, 4));
  std::vector<uint8_t> rgb = yex::EncodeRgbPng(320, 4, std::vector<uint8_t>(320 * 4 * 3, 9));
  struct Case {
    std::vector<uint8_t> png;
    bool quantize;
    std::string message;
  };
  const std::string limit = " pixels; a picture is 256 or 320 wide and 1 to 200 rows high";
  // 4000000000 is past the largest size PNG allows, 2147483647; 2000000000 is within it. The last
  // two cases are one file: without `quantize` the RGB refusal comes first, with it the size is
  // what gets reported.
  const Case cases[] = {
      {Declaring(indexed, 320, 2'000'000'000), false, "'in.png' is 320x2000000000" + limit},
      {Declaring(indexed, 4'000'000'000u, 200), false, "'in.png' is 4000000000x200" + limit},
      {Declaring(indexed, 320, 0), false, "'in.png' is 320x0" + limit},
      {Declaring(rgb, 320, 2'000'000'000), true, "'in.png' is 320x2000000000" + limit},
      {Declaring(rgb, 320, 2'000'000'000), false, "'in.png' is RGB, not palette-based"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      yex::ScreenPictureFromPngBytes(c.png, "in.png", c.quantize);
      ADD_FAILURE() << "accepted";
    } catch (const yex::Sc5Error& e) {
      // rfind from position 0 tests that the message starts this way; the RGB case gives only the
      // beginning of its text.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(PngPicture, TheIntroDrawsAllColumnsAndLoadsTheGivenColours) {
  yex::IndexedImage image = Image(320, 200, 16);
  yex::UserPicture p = yex::ScreenPictureFromImage(image, "in.png");
  // The count is lowered by hand below the 16 colours stored, to show that the load goes by the
  // count: entries 12 to 15 must not reach the DAC.
  p.bytes[yex::kScreenPictureCountOffset] = 12;
  yex::MachineConfig config = yextest::DefaultConfig();
  // `picture` points into p.bytes, so p has to outlive the run. The layout flag has to be set with
  // it, because these bytes hold all 320 columns and are laid out differently from the built-in
  // picture.
  config.picture = p.bytes.data();
  config.pictureScreenLayout = true;
  yextest::RunInGraphics(
      [&] {
    std::memset(DisplayMemory, 99, ScreenBytes);
    for (int i = 0; i < 256; ++i) SetColor(uint8_t(i), 1, 2, 3);
    DrawIntroPicture();
    LoadPicturePalette();
    for (int16_t y = 0; y < 200; ++y) {
      for (int16_t x = 0; x < 320; ++x) ASSERT_EQ(GetPixel(x, y, DisplayMemory), image.pixels[size_t(y * 320 + x)]);
    }
    const uint8_t* table = model::TheAdapter.palette;
    for (int k = 0; k < 12; ++k) {
      EXPECT_EQ(table[3 * k], 4 * k);
      EXPECT_EQ(table[3 * k + 1], 63 - k);
      EXPECT_EQ(table[3 * k + 2], k);
    }
    // Blue alone tells the two apart: the picture's entry 12 has blue 12, the preset has 3.
    for (int k = 12; k < 256; ++k) ASSERT_EQ(table[3 * k + 2], 3) << "entry " << k << " keeps what it held";
      },
      config);
}

}  // namespace
