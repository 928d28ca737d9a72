// Filling the DOS program's art area: found by its one marker, refused when
// it is not this layout, and every filling replaces the one before whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dos/art_area.h"
#include "front/make/detail/art_area.h"
#include "sc5/sc5_file.h"

namespace {

// A program of `before` code bytes, then an empty area as art_area.S
// reserves it.
std::vector<uint8_t> Program(size_t before = 100) {
  std::vector<uint8_t> exe(before, 0x90);
  // Twelve marker bytes, then four 16-bit numbers, low byte first: the version at 12, the header's
  // size at 14, the picture slot's at 16 and the information slot's at 18.
  const uint8_t header[20] = {'Y',
                              'E',
                              'X',
                              '-',
                              'A',
                              'R',
                              'T',
                              '-',
                              'A',
                              'R',
                              'E',
                              'A',
                              ART_AREA_VERSION,
                              0,
                              ART_HEADER_BYTES,
                              0,
                              ART_PICTURE_BYTES & 0xFF,
                              ART_PICTURE_BYTES >> 8,
                              ART_INFO_BYTES & 0xFF,
                              ART_INFO_BYTES >> 8};
  exe.insert(exe.end(), header, header + sizeof header);
  // ART_AREA_BYTES counts the header too, so the area ends exactly at the end of the program, and
  // zeros mean nothing is filled in.
  exe.resize(before + ART_AREA_BYTES, 0);
  return exe;
}

// The refusal's text, or "" when the area is accepted, which then fails the search for a message.
// Another type of exception passes through to the test.
std::string Refusal(const std::vector<uint8_t>& exe) {
  try {
    yex::FindArtArea(exe);
  } catch (const yex::ArtAreaError& e) {
    return e.what();
  }
  return "";
}

TEST(ArtArea, IsFoundByItsMarkerAndRefusedWhenNotThisLayout) {
  EXPECT_EQ(yex::FindArtArea(Program(100)), 100u);
  // The marker may also stand at the very start, with no code before it.
  EXPECT_EQ(yex::FindArtArea(Program(0)), 0u);

  struct Case {
    const char* name;
    std::vector<uint8_t> exe;
    const char* message;
  };
  std::vector<uint8_t> twice = Program();
  // A second whole marker at bytes 10 to 21, among the code and clear of the real one at 100.
  std::memcpy(twice.data() + 10, "YEX-ART-AREA", 12);
  std::vector<uint8_t> cut = Program();
  // One byte less than the area needs, with the header intact.
  cut.pop_back();
  std::vector<uint8_t> version2 = Program();
  version2[100 + ART_VERSION_OFFSET] = 2;
  std::vector<uint8_t> smaller = Program();
  // Changes the low byte of the picture slot's size, so the size is off by one while the version
  // still matches; the version alone must not be enough.
  smaller[100 + 16] ^= 1;
  const Case cases[] = {
      {"no marker", std::vector<uint8_t>(50000, 0), "has no art area"},
      {"two markers", twice, "more than one art area marker"},
      {"cut short", cut, "is cut short"},
      {"another version", version2, "of another layout (version 2)"},
      {"another picture slot", smaller, "of another layout (version 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(Refusal(c.exe).find(c.message), std::string::npos) << Refusal(c.exe);
  }
}

TEST(ArtArea, AFillingReplacesTheOneBeforeWhole) {
  // The larger picture goes in first and each filling has its own byte value, so anything left of
  // the first shows up in the smaller second.
  yex::UserPicture screen{true, std::vector<uint8_t>(yex::kScreenPictureBytes, 0xAB), {}, {}};
  yex::UserPicture sc5{false, std::vector<uint8_t>(yex::kSc5Bytes, 0x11), {}, {}};
  // An information screen is 4 bytes, the first holding the number of rows, then 160 bytes a row:
  // 25 rows make 4004 bytes, 1 row makes 164.
  std::vector<uint8_t> tall(4 + 25 * 160, 0x22), short_(4 + 1 * 160, 0x33);
  tall[0] = 25;
  short_[0] = 1;
  std::vector<uint8_t> stock = Program();
  std::vector<uint8_t> first = yex::WithArt(stock, &screen, &tall);
  // Fills the already filled program, not `stock`, since the replacing is what is tested.
  std::vector<uint8_t> second = yex::WithArt(first, &sc5, &short_);
  // Program() puts 100 bytes before the area.
  const uint8_t* area = second.data() + 100;
  EXPECT_EQ(area[ART_PICTURE_KIND_OFFSET], ART_PICTURE_SC5);
  EXPECT_EQ(area[ART_INFO_KIND_OFFSET], ART_INFO_USER);
  const uint8_t* picture = area + ART_PICTURE_OFFSET;
  EXPECT_TRUE(std::all_of(picture, picture + yex::kSc5Bytes, [](uint8_t b) { return b == 0x11; }));
  EXPECT_TRUE(std::all_of(picture + yex::kSc5Bytes, picture + ART_PICTURE_BYTES, [](uint8_t b) { return b == 0; }))
      << "the larger picture's tail is cleared";
  const uint8_t* info = area + ART_INFO_OFFSET;
  // From byte 164 on, where the 25-row screen had its second and later rows.
  EXPECT_TRUE(std::all_of(info + short_.size(), info + ART_INFO_BYTES, [](uint8_t b) { return b == 0; }))
      << "the longer screen's rows are cleared";
  // Compares the whole program, so the kind bytes and the code before the area must be as built
  // too.
  EXPECT_TRUE(yex::WithArt(second, nullptr, nullptr) == stock) << "emptied, it is the built program again";
}

TEST(ArtArea, RefusesWhatTheProgramCannotShow) {
  yex::UserPicture cutPicture{true, std::vector<uint8_t>(yex::kScreenPictureBytes - 1, 0), {}, {}};
  // The first two have a size that fits their row count (0 rows in 4 bytes, 26 rows in 4164), so
  // only the count is out of range. The third claims 3 rows, a count within range, but has 324
  // bytes where 484 are due.
  std::vector<uint8_t> noRows(4, 0), tooManyRows(4 + 26 * 160, 0), rowsUnlikeSize(4 + 2 * 160, 0);
  tooManyRows[0] = 26;
  rowsUnlikeSize[0] = 3;
  // Each call passes one bad part and null for the other, so the refusal can only come from that
  // part.
  EXPECT_THROW(yex::WithArt(Program(), &cutPicture, nullptr), yex::ArtAreaError);
  for (const std::vector<uint8_t>* info : {&noRows, &tooManyRows, &rowsUnlikeSize}) {
    EXPECT_THROW(yex::WithArt(Program(), nullptr, info), yex::ArtAreaError) << int((*info)[0]) << " rows";
  }
}

}  // namespace
