#include "front/door/detail/colours.h"

#include <limits>
#include <vector>

#include "render/present.h"

namespace yex::door {

namespace {

constexpr int kSourceWidth = 320;
// A cell of the memo is 24 bytes; past this many the memo starts over, so
// that a long run of new colours cannot grow it without end.
constexpr size_t kMemoLimit = 16384;

Rgb Mix(Rgb fg, Rgb bg, int quarters) {
  auto mix = [&](uint8_t f, uint8_t b) { return uint8_t((f * quarters + b * (4 - quarters) + 2) / 4); };
  return Rgb{mix(fg.r, bg.r), mix(fg.g, bg.g), mix(fg.b, bg.b)};
}

}  // namespace

std::array<Rgb, 16> VgaTextColours() {
  std::array<Rgb, 16> c{};
  for (int i = 0; i < 16; ++i) c[size_t(i)] = TextColorRgb(uint8_t(i));
  return c;
}

int Distance(Rgb a, Rgb b) {
  int dr = int(a.r) - b.r, dg = int(a.g) - b.g, db = int(a.b) - b.b;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

void AverageHalves(const FrameView& frame, std::array<Rgb, kHalves>& halves) {
  uint32_t lut[256];
  PaletteToArgb(frame, lut);
  for (int hy = 0; hy < 2 * kRows; ++hy) {
    for (int hx = 0; hx < kColumns; ++hx) {
      uint32_t r = 0, g = 0, b = 0;
      for (int y = 0; y < 4; ++y) {
        const uint8_t* p = frame.pixels + (hy * 4 + y) * kSourceWidth + hx * 4;
        for (int x = 0; x < 4; ++x) {
          uint32_t c = lut[p[x]];
          r += c >> 16 & 0xFF;
          g += c >> 8 & 0xFF;
          b += c & 0xFF;
        }
      }
      halves[size_t(hy * kColumns + hx)] = Rgb{uint8_t((r + 8) / 16), uint8_t((g + 8) / 16), uint8_t((b + 8) / 16)};
    }
  }
}

NearestLooks::NearestLooks(const std::array<Rgb, 16>& colours) : colours_(colours) {
  for (uint32_t c = 0; c < 16; ++c) uniforms_.push_back({colours_[c], Look{c, c, 0}, 0});
  for (uint32_t fg = 0; fg < 16; ++fg) {
    for (uint32_t bg = 0; bg < 8; ++bg) {
      if (fg == bg) continue;
      for (uint8_t shade = 1; shade <= 3; ++shade) {
        // A shade's pixels are its two colours, q/4 of one: their variance
        // about the mix is q(4-q)/16 of the colours' distance. A quarter of
        // it counts in each half (the eye blurs the rest), so that a shade
        // of two far colours (green dots in gold) loses to a plainer one.
        int noise = Distance(colours_[fg], colours_[bg]) * shade * (4 - shade) / 64;
        uniforms_.push_back({Mix(colours_[fg], colours_[bg], shade), Look{fg, bg, shade}, noise});
      }
    }
  }
}

Rgb NearestLooks::Shows(const Look& look, bool upper) const {
  if (look.shade != 0) return Mix(colours_[look.top], colours_[look.bottom], look.shade);
  return colours_[upper ? look.top : look.bottom];
}

// A look's error is the sum of its halves' distances. For a look that is
// the same colour m in both halves, |T-m|^2 + |B-m|^2 = 2|M-m|^2 + |T-B|^2/2
// with M the halves' mean: the best such look is the one nearest to M
// (with its shade's noise), and none can do better than |T-B|^2/2.
Look NearestLooks::Search(Rgb top, Rgb bottom) const {
  int dTop[16], dBottom[16];
  for (int c = 0; c < 16; ++c) {
    dTop[c] = Distance(top, colours_[size_t(c)]);
    dBottom[c] = Distance(bottom, colours_[size_t(c)]);
  }
  auto nearest = [](const int* d, int count) {
    int best = 0;
    for (int c = 1; c < count; ++c) {
      if (d[c] < d[best]) best = c;
    }
    return best;
  };
  // Two halves: upper half block (bottom colour in the background) or lower
  // half block (top colour in the background).
  int topAny = nearest(dTop, 16), topDark = nearest(dTop, 8);
  int bottomAny = nearest(dBottom, 16), bottomDark = nearest(dBottom, 8);
  Look best{uint32_t(topAny), uint32_t(bottomDark), 0};
  int bestError = dTop[topAny] + dBottom[bottomDark];
  if (dTop[topDark] + dBottom[bottomAny] < bestError) {
    best = Look{uint32_t(topDark), uint32_t(bottomAny), 0};
    bestError = dTop[topDark] + dBottom[bottomAny];
  }
  const int spread = Distance(top, bottom) / 2;
  if (bestError <= spread) return best;
  Rgb mean{uint8_t((top.r + bottom.r + 1) / 2), uint8_t((top.g + bottom.g + 1) / 2),
           uint8_t((top.b + bottom.b + 1) / 2)};
  for (const Uniform& u : uniforms_) {
    int error = 2 * (Distance(mean, u.colour) + u.noise) + spread;
    if (error < bestError) {
      bestError = error;
      best = u.look;
    }
  }
  return best;
}

Look NearestLooks::Pick(Rgb top, Rgb bottom) {
  uint64_t key = uint64_t(Pack(top)) << 24 | Pack(bottom);
  auto it = memo_.find(key);
  if (it != memo_.end()) return it->second;
  if (memo_.size() >= kMemoLimit) memo_.clear();
  Look look = Search(top, bottom);
  memo_.emplace(key, look);
  return look;
}

}  // namespace yex::door
