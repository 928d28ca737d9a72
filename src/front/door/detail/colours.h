// Choosing what a character cell of the caller's terminal shows: the frame
// averaged into 80x50 half cells, and for each cell the glyph and the pair of
// the 16 text colours that come nearest to its two halves.
//
// A cell can show two colours one above the other (the half blocks, or one
// colour whole), or, where its halves are alike, a shade of one colour over
// another (the PC's light, medium and dark shades put a quarter, a half and
// three quarters of the cell in the foreground colour): mixes such as gold,
// brown over yellow, that none of the 16 colours is. ANSI-BBS gives the
// background only the 8 dark colours, so a pair of two bright colours is out
// of reach; the foreground has all 16.
#ifndef YEX_FRONT_DOOR_DETAIL_COLOURS_H
#define YEX_FRONT_DOOR_DETAIL_COLOURS_H

#include <array>
#include <cstdint>
#include <unordered_map>

#include "pc/machine.h"
#include "render/ansi_text.h"

namespace yex::door {

inline constexpr int kColumns = 80, kRows = 25;
inline constexpr int kCells = kColumns * kRows;
inline constexpr int kHalves = 2 * kCells;  // 80x50, row by row

// What a cell shows, the glyph aside: the colours of its upper and lower
// halves, or a shade of `top` (the foreground) over `bottom`. Colours are
// colour numbers 0..15 in the PC's order, or 0xRRGGBB in 24-bit colour.
struct Look {
  uint32_t top = 0, bottom = 0;
  uint8_t shade = 0;  // 0: two halves; 1, 2, 3: a quarter, a half, three quarters of `top`
  bool operator==(const Look&) const = default;
};

inline bool IsBackground(uint32_t colour) { return colour < 8; }

// The mean colour of each 4x4 block of the frame: 80x50 half cells.
void AverageHalves(const FrameView& frame, std::array<Rgb, kHalves>& halves);

// The squared distance the choices are made by: red, green and blue
// weighted 3, 4, 2, near enough to how far apart colours look and still a
// metric, which the search below relies on.
int Distance(Rgb a, Rgb b);

inline uint32_t Pack(Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
inline Rgb Unpack(uint32_t c) { return Rgb{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}; }

// The look of the 16 colours (and their shades) nearest to a cell's halves,
// remembered for colours seen before: a frame has few distinct cells.
class NearestLooks {
 public:
  explicit NearestLooks(const std::array<Rgb, 16>& colours);
  Look Pick(Rgb top, Rgb bottom);
  // The colour a look shows in each half, for the look's error.
  Rgb Shows(const Look& look, bool upper) const;

 private:
  Look Search(Rgb top, Rgb bottom) const;
  struct Uniform {
    Rgb colour;
    Look look;
    int noise;  // what its pattern adds to the error
  };
  std::array<Rgb, 16> colours_;
  std::vector<Uniform> uniforms_;  // the 16 colours and every shade a cell can take
  std::unordered_map<uint64_t, Look> memo_;
};

// The 16 text colours as a VGA shows them.
std::array<Rgb, 16> VgaTextColours();

}  // namespace yex::door

#endif
