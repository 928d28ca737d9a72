/*
 * Converts between picture files and the packed form of a user picture: two 4-bit pixels to a
 * byte, then a palette of 6-bit levels and its count. Loading goes from the file to a choice by
 * its first bytes; a PNG is decoded, reduced to 16 colours if asked, checked and packed, while
 * anything else goes to the SCREEN 5 reader. The way back writes a packed picture as an indexed
 * PNG. Bad input ends in an Sc5Error, and changes to the colours are reported as notes.
 */
#include "sc5/png_picture.h"

#include <cstdio>
#include <cstring>

#include "sc5/quantize.h"
#include "sc5/sc5_file.h"

namespace yex {

namespace {

// Formatted in one go: MinGW's GCC 12 sees a false overlap in the chain of
// string additions (-Wrestrict).
std::string RgbText(const Rgb8& c) {
  // The longest text, "(255,255,255)", takes 14 bytes with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "(%u,%u,%u)", unsigned(c[0]), unsigned(c[1]), unsigned(c[2]));
  return text;
}

// The pixels may use the indices 0..15 only, and only those the palette has.
void CheckIndices(const IndexedImage& image, const std::string& who) {
  CheckPaletteIndices(image, who,
                      std::string("a picture uses the indices 0..15 only (save it as an indexed PNG of 16 colours, "
                                  "index 0 the background the wave-lines paint, 1 the black they stop at") +
                          kQuantizeHint + ")");
}

// The palette as 6-bit levels; colours that are not exact VGA colours are
// named in one note.
void PutPalette(const IndexedImage& image, const std::string& who, UserPicture& out) {
  // Entries past the sixteenth are dropped; CheckIndices has already run, so no pixel needs them.
  size_t count = image.palette.size() < 16 ? image.palette.size() : 16;
  std::string rounded;
  for (size_t k = 0; k < count; ++k) {
    const Rgb8& c = image.palette[k];
    Rgb8 shown;
    for (size_t i = 0; i < 3; ++i) {
      int level = NearestLevel6(c[i]);
      out.bytes[kScreenPicturePaletteOffset + 3 * k + i] = uint8_t(level);
      // The level is turned back to 8 bits, so the comparison below is with the colour that will
      // be seen.
      shown[i] = ComponentFromLevel6(level);
    }
    if (shown != c)
      rounded += (rounded.empty() ? "" : ", ") + std::to_string(k) + " " + RgbText(c) + " as " + RgbText(shown);
  }
  out.bytes[kScreenPictureCountOffset] = uint8_t(count);
  if (!rounded.empty()) {
    out.notes.push_back(who + ": colours the VGA's 6-bit levels cannot show exactly, taken to the nearest: " + rounded);
  }
}

}  // namespace

UserPicture ScreenPictureFromImage(const IndexedImage& image, const std::string& name) {
  const std::string who = "'" + name + "'";
  // The pixel count must match the size, since the packing loop indexes by width and height alone.
  bool fits = (image.width == kSc5Width || image.width == kScreenWidth) && image.height >= 1 &&
              image.height <= kScreenRows && image.pixels.size() == size_t(image.width) * size_t(image.height);
  if (!fits) {
    throw Sc5Error(who + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                   " pixels; a picture is 256 or 320 wide and 1 to 200 rows high");
  }
  CheckIndices(image, who);
  UserPicture out;
  out.screenLayout = true;
  out.bytes.assign(kScreenPictureBytes, 0);
  // A 256-wide picture is shifted to its place on the 320-wide screen; the pixels beside and below
  // it keep index 0 from the zeroed bytes.
  int column = image.width == kSc5Width ? kPictureColumn : 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      uint8_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
      int sx = column + x;
      uint8_t& b = out.bytes[size_t(y) * kScreenPictureRowBytes + size_t(sx / 2)];
      // Even columns take the high half and odd ones the low half, each keeping the other: 3 at
      // column 4 and 12 at column 5 make byte 2 of the row 3Ch. An index above 15 would spill into
      // its neighbour, hence the check before.
      b = uint8_t(sx % 2 == 0 ? (b & 0x0F) | p << 4 : (b & 0xF0) | p);
    }
  }
  PutPalette(image, who, out);
  return out;
}

UserPicture ScreenPictureFromPngBytes(const std::vector<uint8_t>& png, const std::string& name, bool quantize) {
  if (!quantize) return ScreenPictureFromImage(DecodeIndexedPng(png, name, kScreenRows, true), name);
  const std::string who = "'" + name + "'";
  // One that is already a picture keeps its own order of colours.
  if (PngIsPaletteBased(png)) {
    IndexedImage image = DecodeIndexedPng(png, name, kScreenRows, true);
    // A palette image with too many colours falls through and is decoded again as RGBA, to be
    // quantized like a true-colour one.
    if (FitsSixteenColours(image)) {
      UserPicture out = ScreenPictureFromImage(image, name);
      out.notes.insert(out.notes.begin(), who + ": already of 16 colours, loaded as it is");
      return out;
    }
  }
  std::vector<std::string> notes;
  IndexedImage image = QuantizeImage(DecodeRgbaPng(png, name, kScreenRows, true), ColourLevels::Vga6, who, notes);
  UserPicture out = ScreenPictureFromImage(image, name);
  // The quantizer's notes come first, then those from packing, in the order the steps ran.
  notes.insert(notes.end(), out.notes.begin(), out.notes.end());
  out.notes = notes;
  return out;
}

// Expects the layout ScreenPictureFromImage packs. The result is the full 320x200 screen, so a
// smaller picture comes back with its surround of index 0.
std::vector<uint8_t> PngFromScreenPicture(const UserPicture& picture) {
  IndexedImage image;
  image.width = kScreenWidth;
  image.height = kScreenRows;
  image.pixels.resize(size_t(kScreenWidth) * kScreenRows);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    // Rows follow each other without padding, so one running index serves: pixel 321 is the low
    // half of byte 160.
    uint8_t b = picture.bytes[i / 2];
    image.pixels[i] = i % 2 == 0 ? b >> 4 : b & 0x0F;
  }
  for (int k = 0; k < picture.bytes[kScreenPictureCountOffset]; ++k) {
    const uint8_t* level = &picture.bytes[kScreenPicturePaletteOffset + 3 * size_t(k)];
    image.palette.push_back(
        {ComponentFromLevel6(level[0]), ComponentFromLevel6(level[1]), ComponentFromLevel6(level[2])});
  }
  return EncodeIndexedPng(image);
}

UserPicture UserPictureFromBytes(const std::vector<uint8_t>& bytes, const std::string& name, bool quantize) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0) {
    return ScreenPictureFromPngBytes(bytes, name, quantize);
  }
  // An empty file passes this test, as it has no first byte to report, and is left to the SCREEN 5
  // reader.
  if (!bytes.empty() && bytes[0] != 0xFE) {
    char first[8];
    std::snprintf(first, sizeof first, "%02Xh", bytes[0]);
    throw Sc5Error("'" + name +
                   "' is neither a PNG file nor an MSX2 SCREEN 5 picture (a BSAVE file, first byte FEh): "
                   "it starts with " +
                   first);
  }
  UserPicture out;
  out.bytes = PictureFromSc5Bytes(bytes, name);
  return out;
}

UserPicture LoadUserPicture(const std::string& path, bool quantize) {
  std::vector<uint8_t> file = ReadPictureFile(path);
  UserPicture picture = UserPictureFromBytes(file, path, quantize);
  // The file's own bytes are kept with the picture, moved only once the conversion has finished
  // reading them.
  picture.file = std::move(file);
  return picture;
}

}  // namespace yex
