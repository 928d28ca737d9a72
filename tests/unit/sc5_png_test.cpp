// Indexed PNG to picture and back.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <random>

#include "sc5/sc5_file.h"
#include "sc5/sc5_png.h"
#include "sc5_test_support.h"

namespace {

using namespace sc5test;

TEST(Sc5Png, LevelsAndComponents) {
  // The levels are spread evenly over 0 to 255, as l * 255 / 7 rounded: level 2 gives 72.86, so
  // 73. Each component must also lead back to its own level, or a picture could not survive a
  // round trip.
  const uint8_t want[8] = {0, 36, 73, 109, 146, 182, 219, 255};
  for (int l = 0; l < 8; ++l) {
    EXPECT_EQ(yex::ComponentFromLevel3(l), want[l]);
    EXPECT_EQ(yex::NearestLevel3(want[l]), l);
  }
  // The midpoint between 0 and 36 is 18, so 17 goes down and 19 goes up. Likewise 200 is 18 from
  // 182 but 19 from 219, and 201 the other way round.
  EXPECT_EQ(yex::NearestLevel3(17), 0);
  EXPECT_EQ(yex::NearestLevel3(19), 1);
  EXPECT_EQ(yex::NearestLevel3(200), 5);
  EXPECT_EQ(yex::NearestLevel3(201), 6);
}

TEST(Sc5Png, RoundTripsAreExact) {
  yex::IndexedImage image = TestImage();
  std::vector<uint8_t> sc5 = yex::Sc5FromPngBytes(yex::EncodeIndexedPng(image), "t.png");
  ASSERT_EQ(sc5.size(), yex::kSc5Bytes);
  yex::IndexedImage back = yex::DecodePicturePng(yex::EncodeIndexedPng(yex::ImageFromSc5(sc5)), "back.png");
  EXPECT_EQ(back.pixels, image.pixels);
  EXPECT_EQ(back.palette, image.palette);
  // And the other way, from a picture made by hand.
  std::vector<uint8_t> again = yex::Sc5FromPngBytes(yex::EncodeIndexedPng(back), "again.png");
  EXPECT_EQ(again, sc5);
  // Four bits a pixel, as pixel editors save 16 colours.
  std::vector<uint8_t> packed = yex::EncodeIndexedPng(image, 4);
  EXPECT_LT(packed.size(), yex::EncodeIndexedPng(image).size());
  EXPECT_EQ(yex::Sc5FromPngBytes(packed, "packed.png"), sc5);
  // The pixel order: the left pixel of a pair in the high nibble.
  EXPECT_EQ(sc5[7], uint8_t(image.pixels[0] << 4 | image.pixels[1]));
  // The last byte of the last row: 7 bytes come before the pixels and a row takes 256 / 2 = 128,
  // so the index is 7 + 27008 + 127 = 27142.
  EXPECT_EQ(sc5[7 + 211 * 128 + 127], uint8_t(image.pixels[211 * 256 + 254] << 4 | image.pixels[211 * 256 + 255]));
}

TEST(Sc5Png, FewerRowsLeaveTheRestEmpty) {
  yex::IndexedImage image = TestImage(200);
  image.palette.resize(3);
  // Keeps each index within the three colours left, since Sc5FromImage throws on a pixel that
  // points past its palette.
  for (uint8_t& p : image.pixels) p %= 3;
  std::vector<uint8_t> sc5 = yex::Sc5FromImage(image, "t", false);
  // Rows 0 to 199 end at 7 + 200 * 128 = 25607, and from there to the palette nothing may be
  // written.
  for (size_t i = 7 + 200 * 128; i < yex::kSc5PaletteOffset; ++i) ASSERT_EQ(sc5[i], 0);
  // Entries past a short palette are black.
  for (size_t i = yex::kSc5PaletteOffset + 6; i < yex::kSc5Bytes; ++i) ASSERT_EQ(sc5[i], 0);
}

TEST(Sc5Png, BadImagesAreRefusedSayingWhy) {
  yex::IndexedImage wide = TestImage(8);
  wide.width = 320;
  wide.pixels.resize(320 * 8);
  yex::IndexedImage many = TestImage(4);
  many.palette.resize(20, {0, 0, 0});
  many.pixels[100] = 19;
  yex::IndexedImage offLevel = TestImage(4);
  offLevel.palette[3] = {200, 100, 0};
  yex::IndexedImage shortPalette = TestImage(4);
  shortPalette.palette.resize(8);
  std::vector<uint8_t> good = yex::EncodeIndexedPng(TestImage(16));
  std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
  std::vector<uint8_t> garbled = good;
  // The signature and IHDR take bytes 0 to 32 and the next chunk's length 33 to 36, so byte 40 is
  // the last letter of that chunk's type. Flipping all its bits is sure to change it.
  garbled[40] ^= 0xFF;

  struct Case {
    const char* what;
    std::vector<uint8_t> png;
    const char* message;
  };
  const Case cases[] = {
      {"no PNG at all", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, "'in.png' is not a PNG file"},
      {"an empty file", {}, "is not a PNG file"},
      {"cut in half", cut, "is a broken PNG file"},
      {"a damaged chunk", garbled, "is a broken PNG file"},
      {"RGB", yex::EncodeRgbPng(256, 4, std::vector<uint8_t>(256 * 4 * 3, 9)),
       "is RGB, not palette-based: save it as an indexed PNG with at most 16 colours"},
      {"the wrong size", yex::EncodeIndexedPng(wide), "is 320x8 pixels; a picture is 256 wide and 1 to 212 rows high"},
      {"more than 16 colours", yex::EncodeIndexedPng(many),
       "has more than 16 colours: 1 pixels use palette indices 16..19"},
      {"a colour between the levels", yex::EncodeIndexedPng(offLevel),
       "has colours that 3-bit levels cannot hold: colour 3 (200,100,0) (nearest (182,109,0))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // Only Sc5Error is caught below, so an exception of another type fails the test as surely as
      // a picture that is accepted.
      yex::Sc5FromPngBytes(c.png, "in.png");
      ADD_FAILURE() << "accepted";
    } catch (const yex::Sc5Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  try {
    yex::Sc5FromImage(shortPalette, "in.png", false);
    ADD_FAILURE() << "pixels past the palette accepted";
  } catch (const yex::Sc5Error& e) {
    EXPECT_NE(std::string(e.what()).find("uses palette index 15 but its palette has only 8 colours"), std::string::npos)
        << e.what();
  }
  // Asked for, the nearest levels are taken.
  std::vector<uint8_t> sc5 = yex::Sc5FromPngBytes(yex::EncodeIndexedPng(offLevel), "in.png", true);
  // Colour 3 starts 3 * 2 = 6 bytes into the palette. Its (200,100,0) goes to levels 5, 3 and 0:
  // red in the high nibble and blue in the low one make 0x50, and green follows alone as 0x03.
  EXPECT_EQ(sc5[yex::kSc5PaletteOffset + 6], 0x50);
  EXPECT_EQ(sc5[yex::kSc5PaletteOffset + 7], 0x03);
}

// A text chunk whose header declares 1.6 GB, in a file of a few hundred
// bytes: refused as the truncated file it is, without taking that memory.
TEST(Sc5Png, AChunkLongerThanTheFileTakesNoMemoryForIt) {
  std::vector<uint8_t> good = yex::EncodeIndexedPng(TestImage(4));
  // The length 0x64000025 is 1,677,721,637, still under PNG's limit of 2^31 - 1, so the number
  // itself is legal and only the file's real size contradicts it.
  const uint8_t header[] = {0x64, 0x00, 0x00, 0x25, 't', 'E', 'X', 't', 'd', 'a', 't', 'e'};
  std::vector<uint8_t> png = good;
  png.insert(png.begin() + 33, header, header + sizeof header);  // after the signature and IHDR
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  for (bool rgba : {false, true}) {
    SCOPED_TRACE(rgba ? "as RGBA" : "as indices");
    try {
      if (rgba) yex::DecodeRgbaPng(png, "long.png", 212, false);
      else yex::DecodeIndexedPng(png, "long.png", 212, false);
      ADD_FAILURE() << "accepted";
    } catch (const yex::Sc5Error& e) {
      EXPECT_STREQ(e.what(), "'long.png' is a broken PNG file: the file ends in the middle of the image");
    }
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is the peak of the whole process, in KB on Linux, and never falls. The difference is
  // therefore what the two decodes added to it, and the bound is 64 MB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KB more at the peak";
}

TEST(Sc5Png, GarbageNeverCrashes) {
  std::vector<uint8_t> good = yex::EncodeIndexedPng(TestImage(212));
  // A fixed seed gives the same 3000 files on every run, so a failing round can be repeated.
  std::mt19937 random(12345);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> png = good;
    int changes = 1 + int(random() % 8);
    for (int i = 0; i < changes; ++i) png[random() % png.size()] = uint8_t(random());
    if (round % 5 == 0) png.resize(random() % png.size());
    try {
      yex::Sc5FromPngBytes(png, "fuzz.png", round % 2 == 0);
      ++accepted;
    } catch (const yex::Sc5Error&) {
    }
  }
  // Damage may leave a file readable, so a single acceptance is no error; only if every round
  // passed would the checks have caught nothing.
  EXPECT_LT(accepted, 3000);
}

}  // namespace
