#include "front/window/geometry.h"

#include <algorithm>

namespace yex::sdl {

Rect WindowSizeFor(int scale, bool integerScaling) {
  scale = std::max(scale, 1);
  if (integerScaling) return {0, 0, 320 * scale, 200 * IntegerRowHeight(scale)};
  return {0, 0, 320 * scale, 240 * scale};
}

Rect FitPicture(int w, int h, bool integerScaling) {
  if (integerScaling) {
    int n = w / 320;
    while (n >= 1 && 200 * IntegerRowHeight(n) > h) --n;
    if (n >= 1) {
      int pw = 320 * n, ph = 200 * IntegerRowHeight(n);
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

void ScaleNearest(const uint32_t* src, int sw, int sh, std::vector<uint32_t>& dst, int dw, int dh) {
  dst.resize(size_t(dw) * dh);
  std::vector<int> xs(dw);
  for (int x = 0; x < dw; ++x) xs[x] = int((int64_t(x) * sw) / dw);
  for (int y = 0; y < dh; ++y) {
    const uint32_t* row = src + size_t(int64_t(y) * sh / dh) * sw;
    uint32_t* out = &dst[size_t(y) * dw];
    for (int x = 0; x < dw; ++x) out[x] = row[xs[x]];
  }
}

}  // namespace yex::sdl
