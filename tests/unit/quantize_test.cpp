// Pictures of any colours made into 16 (--quantize): the levels of the
// colours made, which colours become indices 0 and 1, what see-through
// pixels become, and that the result does not depend on the machine.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "sc5/png_picture.h"
#include "sc5/quantize.h"
#include "sc5/sc5_file.h"

namespace {

using yex::Rgb8;

// An RGBA image whose pixel (x, y) is colour(x, y), opaque.
yex::RgbaImage Rgba(int width, int height, const std::function<Rgb8(int, int)>& colour) {
  yex::RgbaImage image;
  image.width = width;
  image.height = height;
  // The notes name this kind: TheNoteSaysWhatWasMade looks for "RGB made into", while a picture
  // read from an indexed PNG gives "indexed made into".
  image.kind = "RGB";
  // Rows are the outer loop because components are appended in order: pixel (x, y) ends up at byte
  // 4 * (y * width + x), its alpha 3 bytes further on. SeeThroughPixelsAreCompositedOnBlack relies
  // on that place to overwrite alpha.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb8 c = colour(x, y);
      image.rgba.insert(image.rgba.end(), {c[0], c[1], c[2], 255});
    }
  }
  return image;
}

// True within thickness pixels of an edge. At 256 by 100 and thickness 2 that is columns 0, 1, 254
// and 255 and rows 0, 1, 98 and 99.
bool OnBorder(int x, int y, int width, int height, int thickness) {
  return x < thickness || y < thickness || x >= width - thickness || y >= height - thickness;
}

// Takes 6-bit levels, 0 to 63, and gives their 8-bit components. Colours built this way are
// already exact levels, so the tests can compare them with == after quantizing.
Rgb8 Vga(int r, int g, int b) {
  return {yex::ComponentFromLevel6(r), yex::ComponentFromLevel6(g), yex::ComponentFromLevel6(b)};
}

// Drops the notes, for tests that look only at the picture. Those that check the wording call
// QuantizeImage themselves.
yex::IndexedImage Quantize(const yex::RgbaImage& image, yex::ColourLevels levels = yex::ColourLevels::Vga6) {
  std::vector<std::string> notes;
  return yex::QuantizeImage(image, levels, "'in.png'", notes);
}

// What holds for every picture made: at most 16 colours, all used, none
// twice, each component an exact level, every pixel one of them.
void ExpectAPicture(const yex::IndexedImage& q, yex::ColourLevels levels) {
  // A failed ASSERT leaves only this helper, not the test that called it, so callers still check
  // the palette's size themselves before reading an entry that might not be there.
  ASSERT_GE(q.palette.size(), 1u);
  ASSERT_LE(q.palette.size(), 16u);
  ASSERT_EQ(q.pixels.size(), size_t(q.width) * size_t(q.height));
  std::set<Rgb8> distinct(q.palette.begin(), q.palette.end());
  EXPECT_EQ(distinct.size(), q.palette.size()) << "a colour twice";
  std::vector<bool> used(q.palette.size(), false);
  for (uint8_t p : q.pixels) {
    // Must stay fatal: the next line uses p as an index into used, which has one place for each
    // palette entry.
    ASSERT_LT(p, q.palette.size());
    used[p] = true;
  }
  for (size_t k = 0; k < used.size(); ++k) EXPECT_TRUE(used[k]) << "colour " << k << " unused";
  for (const Rgb8& c : q.palette) {
    for (uint8_t v : c) {
      // Going to the nearest level and back changes any component that is not exactly a level's
      // own, so equality proves that v is one. The level set has to be the one the picture was
      // made for, 6 bits or 3.
      uint8_t level = levels == yex::ColourLevels::Vga6 ? yex::ComponentFromLevel6(yex::NearestLevel6(v))
                                                        : yex::ComponentFromLevel3(yex::NearestLevel3(v));
      EXPECT_EQ(v, level) << "component " << int(v) << " is no level";
    }
  }
}

// Smooth colours all over: far more than 16.
Rgb8 Gradient(int x, int y) { return {uint8_t(x), uint8_t(y * 255 / 199), uint8_t((x + y) / 2)}; }

TEST(Quantize, ManyColoursBecomeSixteenOfExactLevels) {
  struct Case {
    const char* what;
    int width, height;
    yex::ColourLevels levels;
  };
  const Case cases[] = {
      {"VGA, full screen", 320, 200, yex::ColourLevels::Vga6},
      {"VGA, one row", 256, 1, yex::ColourLevels::Vga6},
      {"SC5, 212 rows", 256, 212, yex::ColourLevels::Msx3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gradient wraps where a component passes 255: red starts again at column 256, and green at
    // row 200, where 200 * 255 / 199 = 256 becomes 0. The pictures still hold far more than 16
    // colours.
    yex::IndexedImage q = Quantize(Rgba(c.width, c.height, Gradient), c.levels);
    ExpectAPicture(q, c.levels);
    EXPECT_EQ(q.width, c.width);
    EXPECT_EQ(q.height, c.height);
    // The single row is held only to the general rules of ExpectAPicture; the lower bound of 8 is
    // asked of the full gradients.
    if (c.height > 1) {
      EXPECT_GE(q.palette.size(), 8u) << "a gradient deserves most of the 16";
    }
  }
}

TEST(Quantize, FewExactColoursAreKeptAsTheyAre) {
  const Rgb8 colours[] = {Vga(0, 0, 0), Vga(63, 63, 63), Vga(40, 10, 5), Vga(1, 2, 3), Vga(20, 50, 33)};
  // Stripes 7 pixels wide that move on by one colour each row: row 0 starts with seven pixels of
  // colour 0, row 1 with seven of colour 1. Each row holds all five colours.
  yex::IndexedImage q = Quantize(Rgba(320, 40, [&](int x, int y) { return colours[(x / 7 + y) % 5]; }));
  ExpectAPicture(q, yex::ColourLevels::Vga6);
  std::set<Rgb8> want(std::begin(colours), std::end(colours));
  // Compared as sets, since the order of the entries follows the border and the darkest colour,
  // not the order of this list.
  EXPECT_EQ(std::set<Rgb8>(q.palette.begin(), q.palette.end()), want);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Looks the colour up through the palette, so a pixel's index may differ from its place in
      // colours as long as the colour itself is exact.
      ASSERT_EQ(q.palette[q.pixels[size_t(y) * 320 + size_t(x)]], colours[(x / 7 + y) % 5]) << x << "," << y;
    }
  }
}

TEST(Quantize, BackgroundIsTheBordersColourAndIndexOneTheDarkest) {
  const Rgb8 grey = Vga(32, 32, 32), black = Vga(0, 0, 0), navy = Vga(0, 0, 20), white = Vga(63, 63, 63),
             red = Vga(63, 0, 0);
  // index0 is the colour expected for the background, index1 the darkest of the colours left once
  // the background is taken out.
  struct Case {
    const char* what;
    std::function<Rgb8(int, int)> colour;
    Rgb8 index0, index1;
  };
  const Case cases[] =
      {
          // The inside is mostly white: the most used colour overall is not
          // the background.
          {"grey frame around white with black and navy",
           [&](int x, int y) {
    // The frame is tested first, so the black and navy columns (10, 60, 110 and so on, and 20, 70,
    // 120 and so on) stop short of the edge and grey is the only colour on it.
    if (OnBorder(x, y, 256, 100, 2)) return grey;
    return x % 50 == 10 ? black : x % 50 == 20 ? navy : white;
           },
           grey, black},
          {"a black frame: index 1 is the darkest of the rest",
           [&](int x, int y) { return OnBorder(x, y, 256, 100, 1) ? black
                                      : x % 3 == 0                ? navy
                                                                  : red; }, black, navy},
          // The border's pixels are counted, not its colours: red holds the
          // top row and more, white only the bottom one.
          {"the border's most used colour",
           [&](int x, int y) {
    // Of the outermost pixels, white has the 256 of the bottom row, red the 256 of the top row and
    // 98 more down the left side, 354 in all, and grey the 98 on the right. The order of the tests
    // gives the bottom left corner to white.
    if (y == 99) return white;
    if (y == 0 || x == 0) return red;
    return x % 2 == 0 ? navy : grey;
           },
           red, navy},
             };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    yex::IndexedImage q = Quantize(Rgba(256, 100, c.colour));
    ExpectAPicture(q, yex::ColourLevels::Vga6);
    // Stops this case before palette[1] is read, should only one colour have been made.
    ASSERT_GE(q.palette.size(), 2u);
    EXPECT_EQ(q.palette[0], c.index0);
    EXPECT_EQ(q.palette[1], c.index1);
  }
}

TEST(Quantize, OneColourIsIndexZeroAlone) {
  yex::IndexedImage q = Quantize(Rgba(320, 3, [](int, int) { return Vga(50, 25, 12); }));
  // With one colour there is no darkest of the others, so no second entry may be added to fill
  // index 1.
  ASSERT_EQ(q.palette.size(), 1u);
  EXPECT_EQ(q.palette[0], Vga(50, 25, 12));
  EXPECT_EQ(q.pixels, std::vector<uint8_t>(320 * 3, 0));
}

TEST(Quantize, SeeThroughPixelsAreCompositedOnBlack) {
  struct Case {
    const char* what;
    uint8_t alpha;
    Rgb8 want;
  };
  // White over black leaves alpha as the grey: 128 of 255 is 31.6 of 63, which rounds to level 32.
  const Case cases[] = {
      {"transparent white is black", 0, Vga(0, 0, 0)},
      {"half transparent white is mid grey", 128, Vga(32, 32, 32)},
      {"opaque white stays white", 255, Vga(63, 63, 63)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    yex::RgbaImage image = Rgba(256, 10, [](int, int) { return Rgb8{255, 255, 255}; });
    // Alpha is the fourth byte of each pixel, hence 3, 7, 11 and so on; the colour bytes stay
    // white, so only the compositing can darken the result.
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = c.alpha;
    std::vector<std::string> notes;
    yex::IndexedImage q = yex::QuantizeImage(image, yex::ColourLevels::Vga6, "'in.png'", notes);
    ASSERT_EQ(q.palette.size(), 1u);
    EXPECT_EQ(q.palette[0], c.want);
    // All 256 * 10 pixels have the same alpha, so the count is 2560 or the remark is absent. The
    // comparison below checks both: it must be there for alpha 0 and 128 and missing for 255.
    bool said = notes.front().find("2560 pixels not fully opaque, composited on black") != std::string::npos;
    EXPECT_EQ(said, c.alpha != 255) << notes.front();
  }
}

TEST(Quantize, TheNoteSaysWhatWasMade) {
  std::vector<std::string> notes;
  yex::IndexedImage q = yex::QuantizeImage(Rgba(320, 200, Gradient), yex::ColourLevels::Vga6, "'in.png'", notes);
  ASSERT_EQ(notes.size(), 1u);
  const std::string& n = notes[0];
  // Each part is searched for on its own, which leaves the error's value, the colours named and
  // the text between the parts free to change. The colour count is taken from the picture just
  // made.
  for (const std::string& part :
       {std::string("'in.png': RGB made into ") + std::to_string(q.palette.size()) +
            " colours of 6-bit levels by libimagequant (no dithering)",
        std::string("root-mean-square error "), std::string("index 0, the background, is "),
        std::string("the colour most used along the border"), std::string("the darkest of the others")}) {
    EXPECT_NE(n.find(part), std::string::npos) << part << "\n" << n;
  }
}

TEST(Quantize, ScreenPictureTakesAFittingIndexedPngAsItIs) {
  yex::IndexedImage image;
  image.width = 256;
  image.height = 4;
  image.palette = {Vga(63, 63, 63), Vga(0, 0, 0), Vga(10, 20, 30)};
  // Three colours, repeated along 1024 pixels, so each palette entry is used.
  for (int i = 0; i < 256 * 4; ++i) image.pixels.push_back(uint8_t(i % 3));
  std::vector<uint8_t> png = yex::EncodeIndexedPng(image);
  yex::UserPicture plain = yex::ScreenPictureFromPngBytes(png, "in.png");
  yex::UserPicture quantized = yex::ScreenPictureFromPngBytes(png, "in.png", true);
  // Comparing whole files catches a reordered palette as well as remapped pixels: asking for
  // quantizing must change nothing when the colours already fit.
  EXPECT_EQ(quantized.bytes, plain.bytes) << "its own order of colours, white the background";
  ASSERT_FALSE(quantized.notes.empty());
  EXPECT_EQ(quantized.notes[0], "'in.png': already of 16 colours, loaded as it is");
}

TEST(Quantize, ScreenPictureMakesMoreThanSixteenIndexedColoursIntoSixteen) {
  yex::IndexedImage image;
  image.width = 320;
  image.height = 50;
  // Red alone tells the 200 entries apart, as it is k itself, so none of them merge before
  // quantizing.
  for (int k = 0; k < 200; ++k) image.palette.push_back({uint8_t(k), uint8_t(255 - k), uint8_t(k / 2)});
  for (int i = 0; i < 320 * 50; ++i) image.pixels.push_back(uint8_t(i % 200));
  std::vector<uint8_t> png = yex::EncodeIndexedPng(image);
  // Without the third argument, the same PNG is refused; quantizing happens only when asked for.
  EXPECT_THROW(yex::ScreenPictureFromPngBytes(png, "in.png"), yex::Sc5Error);
  yex::UserPicture p = yex::ScreenPictureFromPngBytes(png, "in.png", true);
  uint8_t count = p.bytes[yex::kScreenPictureCountOffset];
  EXPECT_GE(count, 2);
  EXPECT_LE(count, 16);
  // The bytes before the palette hold two pixels each, one in the high four bits and one in the
  // low four. Both must be below the count, or a pixel would name a colour the picture does not
  // define.
  for (size_t i = 0; i < yex::kScreenPicturePaletteOffset; ++i) {
    ASSERT_LT(p.bytes[i] >> 4, count);
    ASSERT_LT(p.bytes[i] & 15, count);
  }
  EXPECT_NE(p.notes.at(0).find("'in.png': indexed made into "), std::string::npos) << p.notes[0];
}

}  // namespace
