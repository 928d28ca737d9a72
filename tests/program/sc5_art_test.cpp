// The built-in artwork: what the committed file is, and that its source
// gives exactly it.
#include <gtest/gtest.h>

#include <cstring>

#include "sc5/sc5_file.h"
#include "logo.h"
#include "sc5_test_support.h"

namespace {

using namespace sc5test;

const fs::path kAsset = fs::path(YEX_SOURCE_DIR) / "assets/intro.sc5";

std::vector<uint8_t> Asset() { return ReadBytes(kAsset); }

uint8_t Pixel(const std::vector<uint8_t>& sc5, int x, int y) {
  uint8_t b = sc5[7 + size_t(y) * 128 + size_t(x) / 2];
  return x % 2 ? b & 15 : b >> 4;
}

TEST(Artwork, IsWhatItsSourceGives) { EXPECT_EQ(Asset(), yex::Sc5FromImage(yex::DrawLogo(), "logo", false)); }

TEST(Artwork, IsWhatTheToolsMakeOfItsSource) {
  TempDir dir;
  Result r = Shell(std::string(YEX_LOGO_TOOL) + " " + (dir / "logo.png").string() + " && " + YEX_SC5_TOOL +
                       " from-png " + (dir / "logo.png").string() + " " + (dir / "intro.sc5").string(),
                   dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir / "intro.sc5"), Asset());
}

TEST(Artwork, HasTheFixedFields) {
  std::vector<uint8_t> a = Asset();
  ASSERT_EQ(a.size(), 30375u);
  const uint8_t header[7] = {0xFE, 0x00, 0x00, 0x9F, 0x76, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(a.data(), header, 7), 0);
  const uint8_t palette[32] = {0x00, 0x00, 0x00, 0x00, 0x75, 0x07, 0x22, 0x02, 0x73, 0x07, 0x33,
                               0x03, 0x70, 0x00, 0x40, 0x00, 0x55, 0x05, 0x70, 0x06, 0x60, 0x05,
                               0x50, 0x04, 0x40, 0x03, 0x44, 0x04, 0x66, 0x06, 0x77, 0x07};
  EXPECT_EQ(std::memcmp(a.data() + 30343, palette, 32), 0);
  for (size_t i = 7 + 200 * 128; i < 30343; ++i) ASSERT_EQ(a[i], 0) << "offset " << i;
}

TEST(Artwork, LiesWhereTheEffectsExpectIt) {
  std::vector<uint8_t> a = Asset();
  // Rows 0, 1 and 178..199 are background; every column is drawn in.
  for (int y = 0; y < 200; ++y) {
    if (y >= 2 && y <= 177) continue;
    for (int x = 0; x < 256; ++x) ASSERT_EQ(Pixel(a, x, y), 0) << x << "," << y;
  }
  for (int x = 0; x < 256; ++x) {
    bool drawn = false;
    for (int y = 2; y <= 177; ++y) drawn = drawn || Pixel(a, x, y) != 0;
    EXPECT_TRUE(drawn) << "column " << x;
  }
  long count[16] = {0};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 256; ++x) ++count[Pixel(a, x, y)];
  }
  EXPECT_EQ(count[2], 0);
  EXPECT_EQ(count[4], 0);
  for (int k : {1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) EXPECT_GT(count[k], 0) << "colour " << k;
  // White is the artwork's most used colour after the blacks.
  for (int k = 2; k < 15; ++k) EXPECT_GT(count[15], count[k]) << "colour " << k;
}

TEST(Artwork, HasNoBackgroundInsideTheDrawing) {
  // Background reachable from the picture's edges is outside; what is not
  // must be a real hole (a counter the wave-lines show through), never a
  // stray pixel or two of index 0 in the middle of a letter.
  std::vector<uint8_t> a = Asset();
  std::vector<int> region(256 * 200, -1);
  int regions = 0;
  for (int start = 0; start < 256 * 200; ++start) {
    if (region[size_t(start)] >= 0 || Pixel(a, start % 256, start / 256) != 0) continue;
    std::vector<int> todo{start};
    region[size_t(start)] = regions;
    bool edge = false;
    size_t size = 0;
    while (!todo.empty()) {
      int p = todo.back();
      todo.pop_back();
      ++size;
      int x = p % 256, y = p / 256;
      if (x == 0 || x == 255 || y == 0 || y == 199) edge = true;
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[0] > 255 || n[1] < 0 || n[1] > 199) continue;
        int q = n[1] * 256 + n[0];
        if (region[size_t(q)] < 0 && Pixel(a, n[0], n[1]) == 0) {
          region[size_t(q)] = regions;
          todo.push_back(q);
        }
      }
    }
    EXPECT_TRUE(edge || size >= 16) << "background of " << size << " pixels enclosed at " << start % 256 << ","
                                    << start / 256;
    ++regions;
  }
}

}  // namespace
