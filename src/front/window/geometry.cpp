/*
 * Works out window and picture rectangles in whole pixels and scales images by repeating or
 * dropping pixels. The functions keep no state.
 */
#include "front/window/geometry.h"

#include <algorithm>

namespace yex::sdl {

Rect WindowSizeFor(int scale, bool integerScaling, Source source) {
  scale = std::max(scale, 1);
  if (integerScaling) return {0, 0, source.w * scale, source.h * IntegerRowHeight(scale)};
  return {0, 0, source.w * scale, source.w * 3 / 4 * scale};
}

// For 1920x1080 and the 320x200 source, integer scaling tries 6 and 5, whose heights 1400 and 1200
// are too tall, and settles on 4: 1280x1000 at (320, 40). The plain fit gives 1440x1080 at (240,
// 0).
Rect FitPicture(int w, int h, bool integerScaling, Source source) {
  if (integerScaling && source.w > 0 && source.h > 0) {
    int n = w / source.w;
    while (n >= 1 && source.h * IntegerRowHeight(n) > h) --n;
    if (n >= 1) {
      int pw = source.w * n, ph = source.h * IntegerRowHeight(n);
      return {(w - pw) / 2, (h - ph) / 2, pw, ph};
    }
  }
  int pw = w, ph = w * 3 / 4;
  if (ph > h) {
    ph = h;
    pw = h * 4 / 3;
  }
  return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

Rect Grown(Rect r, int w, int h) {
  int gw = std::max(r.w, w), gh = std::max(r.h, h);
  return {r.x - (gw - r.w) / 2, r.y - (gh - r.h) / 2, gw, gh};
}

Rect KeptWithin(Rect r, Rect area) {
  r.x = std::max(std::min(r.x, area.x + area.w - r.w), area.x);
  // The maximum comes last, so the top-left corner wins when r is larger.
  r.y = std::max(std::min(r.y, area.y + area.h - r.h), area.y);
  return r;
}

void ScaleNearest(const uint32_t* src, int sw, int sh, std::vector<uint32_t>& dst, int dw, int dh) {
  dst.resize(size_t(dw) * dh);
  std::vector<int> xs(dw);
  // Worked out once for all rows; 64 bits keep the product from overflowing.
  for (int x = 0; x < dw; ++x) xs[x] = int((int64_t(x) * sw) / dw);
  for (int y = 0; y < dh; ++y) {
    const uint32_t* row = src + size_t(int64_t(y) * sh / dh) * sw;
    uint32_t* out = &dst[size_t(y) * dw];
    for (int x = 0; x < dw; ++x) out[x] = row[xs[x]];
  }
}

}  // namespace yex::sdl
