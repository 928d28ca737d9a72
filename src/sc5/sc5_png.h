// Indexed PNG images and SCREEN 5 pictures, both ways. A PNG for a picture is
// 256 pixels wide, at most 212 rows high, palette-based, and uses at most the
// palette indices 0..15, whose colours are 3-bit levels: each component is
// one of round(L x 255 / 7) for L = 0..7. Index n of the PNG is colour n of
// the picture, so index 0 stays the background.
#ifndef YEX_SC5_SC5_PNG_H
#define YEX_SC5_SC5_PNG_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace yex {

using Rgb8 = std::array<uint8_t, 3>;

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width x height palette indices, row-major
  std::vector<Rgb8> palette;
};

// An 8-bit component for a 3-bit level, and the level nearest a component.
uint8_t ComponentFromLevel3(int level);
int NearestLevel3(uint8_t component);

// Decodes a palette-based PNG of a size a picture can have (256 wide, 1..212
// rows). Any bytes at all may be given: anything else is an Sc5Error that
// says what is wrong. `name` is used in messages.
IndexedImage DecodePicturePng(const std::vector<uint8_t>& png, const std::string& name);

// The same for other shapes: 256 pixels wide, or 320 (the screen's width)
// too when screenWidth is set, and 1 to maxRows (at most 212) rows high.
inline constexpr int kScreenWidth = 320;
IndexedImage DecodeIndexedPng(const std::vector<uint8_t>& png, const std::string& name, int maxRows, bool screenWidth);

// Any PNG of those shapes, whatever its colour type, as 8-bit RGBA: for
// pictures still to be made into 16 colours. `kind` names the colour type
// ("RGB", "greyscale", "indexed", ...).
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4, row-major
  std::string kind;
};
RgbaImage DecodeRgbaPng(const std::vector<uint8_t>& png, const std::string& name, int maxRows, bool screenWidth);

// Whether the file's header says palette-based (false for anything that is
// not a PNG header at all).
bool PngIsPaletteBased(const std::vector<uint8_t>& png);

// Whether every pixel is one of the indices 0..15 that the palette has.
bool FitsSixteenColours(const IndexedImage& image);

// Refuses (Sc5Error) pixels of palette index 16 or more, saying `rule`, and
// indices the image's palette does not have.
void CheckPaletteIndices(const IndexedImage& image, const std::string& who, const std::string& rule);

// Turns such an image into the 30,375-byte picture layout. Colours that 3-bit
// levels cannot hold are an error naming them and their nearest, unless
// `nearest` is set, when the nearest is taken.
std::vector<uint8_t> Sc5FromImage(const IndexedImage& image, const std::string& name, bool nearest);

// PNG bytes to picture bytes: DecodePicturePng, then Sc5FromImage. Never
// crashes, whatever the bytes; throws Sc5Error.
std::vector<uint8_t> Sc5FromPngBytes(const std::vector<uint8_t>& png, const std::string& name, bool nearest = false);

// A picture in the 30,375-byte layout as a 256x212 image with its 16 colours
// (the low three bits of each level).
IndexedImage ImageFromSc5(const std::vector<uint8_t>& sc5);

// Encodes a palette-based PNG of 8 or 4 bits a pixel (4 for at most 16
// colours, as pixel editors save them), or an RGB one; throws Sc5Error.
std::vector<uint8_t> EncodeIndexedPng(const IndexedImage& image, int bitDepth = 8);
std::vector<uint8_t> EncodeRgbPng(int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace yex

#endif
