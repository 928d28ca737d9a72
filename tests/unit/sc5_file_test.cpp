// The loader behind --picture: which files it takes, what it makes of them,
// and what it says about the rest.
#include <gtest/gtest.h>

#include <cstring>

#include "sc5/sc5_file.h"
#include "sc5_test_support.h"

namespace {

using namespace sc5test;
using yex::kSc5Bytes;
using yex::kSc5PaletteOffset;

// Takes everything from the table to the end, so it suits only pictures in the loader's own
// layout, which end with the 32-byte table. A whole-page file goes on past it and has to be cut by
// hand.
std::vector<uint8_t> Palette(const std::vector<uint8_t>& sc5) { return {sc5.begin() + kSc5PaletteOffset, sc5.end()}; }

const std::vector<uint8_t> kDefaultPalette(yex::kMsx2DefaultPalette, yex::kMsx2DefaultPalette + 32);

// Palette bytes of a file, for the table at 7680h..769Fh.
uint8_t FileByte(uint16_t a) { return a >= 0x7680 ? uint8_t(0xA0 + (a - 0x7680)) : Pattern(a); }

// paletteFromFile is true where the block reaches the table's last byte, 769Fh; otherwise the
// default palette is expected.
struct Accepted {
  const char* what;
  std::vector<uint8_t> file;
  bool paletteFromFile;
};

TEST(Sc5Loader, AcceptsEveryFileThatHoldsTheShownRows) {
  // A row is 128 bytes, so 200 rows end at 63FFh and 212 at 69FFh. The padded file has 128 bytes
  // beyond the 7 + 27136 that its header names.
  const Accepted cases[] = {
      {"the built-in layout", Bsave(0, 0x769F, 0, FileByte), true},
      {"212 rows, no palette", Bsave(0, 0x69FF, 0, FileByte), false},
      {"exactly 200 rows", Bsave(0, 0x63FF, 0, FileByte), false},
      {"half the palette table", Bsave(0, 0x768F, 0, FileByte), false},
      {"the whole page", Bsave(0, 0x7FFF, 0, FileByte), true},
      {"another execution address", Bsave(0, 0x769F, 0x1234, FileByte), true},
      {"padding past the end address", Bsave(0, 0x69FF, 0, FileByte, 27143 + 128), false},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> out = yex::PictureFromSc5Bytes(c.file, "x.sc5");
    ASSERT_EQ(out.size(), kSc5Bytes);
    // The same header is expected whatever the file's own end and execution addresses were: start
    // 0000h, end 769Fh, execution 0000h, low bytes first.
    const uint8_t header[7] = {0xFE, 0x00, 0x00, 0x9F, 0x76, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(out.data(), header, 7), 0);
    uint16_t end = uint16_t(c.file[3] | c.file[4] << 8);
    for (size_t a = 0; a < 0x6A00; ++a) {
      // The header's end address decides, not the file's length, so padding is never taken for
      // pixels. A file ending at 63FFh gets zeros for rows 200 to 211.
      uint8_t want = a <= end ? c.file[7 + a] : 0;
      ASSERT_EQ(out[7 + a], want) << "video address " << a;
    }
    // Between the rows and the palette table the result is zero even where the file has bytes of
    // its own, as the whole page does.
    for (size_t a = 0x6A00; a < 0x7680; ++a) ASSERT_EQ(out[7 + a], 0) << "video address " << a;
    if (c.paletteFromFile) {
      EXPECT_EQ(Palette(out), std::vector<uint8_t>(c.file.begin() + 7 + 0x7680, c.file.begin() + 7 + 0x76A0));
    } else {
      // Half a table counts as none: all 32 bytes come from the default, with no mixing of the
      // two.
      EXPECT_EQ(Palette(out), kDefaultPalette);
    }
  }
}

TEST(Sc5Loader, PassesPaletteBytesOnAsTheyAre) {
  // Bits the format keeps clear are not cleaned: the colour table's 6-bit
  // registers decide what they do.
  auto file = Bsave(0, 0x769F, 0, [](uint16_t a) { return uint8_t(a >= 0x7680 ? 0xFF : 0); });
  EXPECT_EQ(Palette(yex::PictureFromSc5Bytes(file, "x")), std::vector<uint8_t>(32, 0xFF));
}

TEST(Sc5Loader, TheDefaultPaletteIsTheMsx2PowerOnOne) {
  // Entry 2 is (1,6,1), entry 13 (6,2,5), entry 15 (7,7,7).
  EXPECT_EQ(kDefaultPalette[4], 0x11);
  // Each entry takes two bytes, red and blue in the first and green in the second. Entry 2 is at
  // bytes 4 and 5, so (1,6,1) reads 11h 06h, and entry 13 at 26 and 27 reads 65h 02h.
  EXPECT_EQ(kDefaultPalette[5], 0x06);
  EXPECT_EQ(kDefaultPalette[26], 0x65);
  EXPECT_EQ(kDefaultPalette[27], 0x02);
  EXPECT_EQ(kDefaultPalette[30], 0x77);
  EXPECT_EQ(kDefaultPalette[31], 0x07);
}

// message is only a part of the text expected; the file's name is checked separately.
struct Refused {
  const char* what;
  std::vector<uint8_t> file;
  const char* message;
};

TEST(Sc5Loader, RefusesTheRestSayingWhy) {
  auto zero = [](uint16_t) { return uint8_t(0); };
  std::vector<uint8_t> notBsave = Bsave(0, 0x769F, 0, zero);
  // The header is otherwise valid, so the first byte, now 64h, is the only reason to refuse the
  // file.
  notBsave[0] = 'd';
  // 637Fh is the last byte of row 199, counted from 1, as 6380h = 199 * 128. The file cut short
  // lacks one byte: 7 for the header and 76A0h = 30368 for the block make 30375.
  const Refused cases[] = {
      {"an empty file", {}, "is not a BSAVE file: 0 bytes, shorter than the 7-byte header"},
      {"part of a header", {0xFE, 0x00, 0x00, 0x9F}, "shorter than the 7-byte header"},
      {"another kind of file", notBsave, "is not a BSAVE file: it starts with 64h, not FEh"},
      {"a palette table alone", Bsave(0x7680, 0x769F, 0, zero), "starts at video address 7680h, not 0000h"},
      {"a block from the middle", Bsave(0x0080, 0x769F, 0, zero), "starts at video address 0080h"},
      {"199 rows", Bsave(0, 0x637F, 0, zero),
       "is too short for 200 rows: it ends at video address 637Fh (199 whole rows)"},
      {"one byte short of 200 rows", Bsave(0, 0x63FE, 0, zero), "too short for 200 rows"},
      {"a header alone", Bsave(0, 0x769F, 0, zero, 7), "is truncated"},
      {"cut short", Bsave(0, 0x769F, 0, zero, 30374),
       "is truncated: its header names video addresses 0000h..769Fh, 30375 bytes with the header, but the file "
       "has 30374"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      yex::PictureFromSc5Bytes(c.file, "pic.sc5");
      // Reached only if nothing was thrown, since a refusal jumps straight to the handler.
      ADD_FAILURE() << "accepted";
    } catch (const yex::Sc5Error& e) {
      EXPECT_NE(std::string(e.what()).find("'pic.sc5'"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(Sc5Loader, FilesItCannotRead) {
  TempDir dir;
  // Two kinds of unreadable path: a file that does not exist and a folder.
  for (fs::path p : {dir / "missing.sc5", dir.path}) {
    try {
      yex::LoadPictureForIntro(p.string());
      ADD_FAILURE() << p;
    } catch (const yex::Sc5Error& e) {
      // rfind from position 0 finds the text only at the very start, so this checks a prefix and
      // leaves the reason after the colon open.
      EXPECT_EQ(std::string(e.what()).rfind("cannot read '" + p.string() + "': ", 0), 0u) << e.what();
    }
  }
  // One byte over the limit, the smallest size that has to be refused for its length.
  WriteBytes(dir / "huge.sc5", std::vector<uint8_t>(yex::kSc5MaxFileBytes + 1, 0xFE));
  EXPECT_THROW(yex::LoadPictureForIntro((dir / "huge.sc5").string()), yex::Sc5Error);
}

TEST(Sc5Loader, RealFiles) {
  fs::path dir = SamplesDir();
  if (dir.empty()) GTEST_SKIP() << "no sc5-samples folder on this machine";
  auto standard = ReadBytes(dir / "standard-with-palette.sc5");
  // A file already in the loader's own layout must come back byte for byte.
  EXPECT_EQ(yex::LoadPictureForIntro((dir / "standard-with-palette.sc5").string()), standard);
  auto noPalette = yex::LoadPictureForIntro((dir / "no-palette-69ff.sc5").string());
  EXPECT_EQ(Palette(noPalette), kDefaultPalette);
  auto fullPage = ReadBytes(dir / "full-page-7fff.sc5");
  auto shown = yex::LoadPictureForIntro((dir / "full-page-7fff.sc5").string());
  // The raw file continues to 7FFFh, so its table is cut out by address, after the 7 header bytes,
  // rather than with Palette.
  EXPECT_EQ(Palette(shown), std::vector<uint8_t>(fullPage.begin() + 7 + 0x7680, fullPage.begin() + 7 + 0x76A0));
  // Through PNG and back, exactly.
  for (const auto& pic : {noPalette, shown}) {
    // Starts from the loader's output, not the raw files, because the way back from PNG gives that
    // same layout: fixed header, zeroed gap and palette at the end.
    EXPECT_EQ(yex::Sc5FromPngBytes(yex::EncodeIndexedPng(yex::ImageFromSc5(pic), 4), "p.png"), pic);
  }
  EXPECT_THROW(yex::LoadPictureForIntro((dir / "palette-only.sc5").string()), yex::Sc5Error);
  EXPECT_THROW(yex::LoadPictureForIntro((dir / "not-bsave.sc5").string()), yex::Sc5Error);
}

}  // namespace
