/*
 * Fits a 4:3 picture into a pixel area, maps its pixels to source pixels and finds which source
 * pixels changed colour. Build fills two tables for an axis, output to source and source to first
 * output. Update compares colours, not palette indexes, so a palette change alone also yields
 * spans.
 */
#include "front/terminal/detail/pixels.h"

#include <algorithm>
#include <cmath>

#include "render/ansi_text.h"
#include "render/present.h"

namespace yex::term {

PixelLayout PixelLayoutFor(const PixelArea& area, int usableWidth, int usableHeight, int maxWidth, int maxHeight) {
  PixelLayout l;
  l.cellWidth = std::max(area.cellWidth, 1);
  l.cellHeight = std::max(area.cellHeight, 1);
  const int w = std::max(usableWidth, 0), h = std::max(usableHeight, 0);
  auto fitWidth = [&](int width) {
    l.width = width;
    l.height = int(std::lround(width * 3.0 / 4.0));
  };
  auto fitHeight = [&](int height) {
    l.height = height;
    l.width = int(std::lround(height * 4.0 / 3.0));
  };
  // Compares the area with 4:3 in whole numbers: 1000x600 gives 3000 >= 2400, so the height
  // decides and the picture is 800x600 with `left` at 100.
  if (long(w) * 3 >= long(h) * 4) {
    fitHeight(h);
  } else {
    fitWidth(w);
  }
  if (maxWidth > 0 && l.width > maxWidth) fitWidth(maxWidth);
  if (maxHeight > 0 && l.height > maxHeight) fitHeight(maxHeight);
  l.width = std::min(l.width, w);
  l.height = std::min(l.height, h);
  l.left = (w - l.width) / 2;
  l.top = (h - l.height) / 2;
  return l;
}

void Scaler::Build(int to, int from, std::vector<int>& source, std::vector<int>& first) {
  source.resize(size_t(std::max(to, 0)));
  // Samples at the middle of each output pixel: 2 source pixels over 4 outputs give 0, 0, 1, 1,
  // and `first` becomes 0, 2, 4.
  for (int i = 0; i < to; ++i) source[size_t(i)] = int((long(2 * i + 1) * from) / (2L * to));
  first.assign(size_t(from) + 1, to);
  int s = 0;
  // A source pixel that no output samples gets the same start as the next one, so its range is
  // empty.
  for (int i = 0; i < to; ++i) {
    while (s <= source[size_t(i)]) first[size_t(s++)] = i;
  }
}

void Scaler::Resize(int width, int height) {
  Build(width, kSourceWidth, sourceX_, firstX_);
  Build(height, kSourceHeight, sourceY_, firstY_);
}

void FrameColours(const FrameView& frame, uint32_t rgb[256]) {
  PaletteToArgb(frame, rgb);
  for (int i = 0; i < 256; ++i) rgb[i] &= 0xFFFFFFu;
}

void ShownColours::Forget() { std::fill(shown_.begin(), shown_.end(), kUnknown); }

bool ShownColours::Update(const FrameView& frame, Changes& changed) {
  uint32_t rgb[256];
  FrameColours(frame, rgb);
  bool any = false;
  for (int y = 0; y < kSourceHeight; ++y) {
    const uint8_t* row = frame.pixels + y * kSourceWidth;
    uint32_t* shown = shown_.data() + size_t(y) * kSourceWidth;
    std::vector<Span>& spans = changed[size_t(y)];
    spans.clear();
    for (int x = 0; x < kSourceWidth; ++x) {
      uint32_t c = rgb[row[x]];
      if (shown[x] == c) continue;
      shown[x] = c;
      // `last` is exclusive; a short unchanged gap is taken into the span.
      if (!spans.empty() && x - spans.back().last < kJoinColumns) {
        spans.back().last = x + 1;
      } else {
        spans.push_back({x, x + 1});
      }
    }
    any = any || !spans.empty();
  }
  return any;
}

}  // namespace yex::term
