#include "front/terminal/detail/halfblock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "render/ansi_text.h"
#include "render/present.h"

namespace yex::term {

namespace {

constexpr int kSourceWidth = 320;
constexpr int kSourceHeight = 200;
constexpr uint32_t kNothing = 0xFFFFFFFFu;  // no colour code is this
constexpr int kDivideShift = 40;
constexpr uint64_t kChannelMask = (uint64_t(1) << 21) - 1;

// U+2580 upper half, U+2584 lower half.
constexpr char kUpper[] = "\xE2\x96\x80";
constexpr char kLower[] = "\xE2\x96\x84";

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int NearestCubeStep(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(v - kCubeLevels[i]) < std::abs(v - kCubeLevels[best])) best = i;
  }
  return best;
}

int Distance(int r, int g, int b, uint32_t rgb) {
  int dr = r - int(rgb >> 16 & 0xFF), dg = g - int(rgb >> 8 & 0xFF), db = b - int(rgb & 0xFF);
  return dr * dr + dg * dg + db * db;
}

uint64_t Word(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

// The first `count` bytes of a word read from memory.
uint64_t FirstBytes(int count) {
  const uint64_t ones = ~uint64_t(0);
  if (count <= 0) return 0;
  if (count >= 8) return ones;
  return std::endian::native == std::endian::little ? ones >> (64 - 8 * count) : ones << (64 - 8 * count);
}

}  // namespace

Layout LayoutFor(int columns, int rows, Glyphs glyphs, double cellAspect) {
  Layout l;
  l.columns = std::max(columns, 0);
  l.rows = std::max(rows, 0);
  l.pixelsPerCell = glyphs == Glyphs::HalfBlocks ? 2 : 1;
  const int perCell = l.pixelsPerCell;
  // How many times as tall as it is wide a pixel shows.
  const double aspect = cellAspect / perCell;
  const int availableWidth = l.columns, availableHeight = perCell * l.rows;
  // 4:3 on the screen: width = 4/3 x height x aspect.
  const double widthForHeight = availableHeight * 4.0 * aspect / 3.0;
  if (availableWidth + 1e-9 >= widthForHeight) {
    l.height = availableHeight;
    l.width = std::min(availableWidth, int(std::lround(widthForHeight)));
  } else {
    l.width = availableWidth;
    const double heightForWidth = availableWidth * 3.0 / (4.0 * aspect);
    l.height = std::min(availableHeight, perCell * int(std::lround(heightForWidth / perCell)));
  }
  l.left = (l.columns - l.width) / 2;
  l.top = (l.rows - l.cellRows()) / 2;
  return l;
}

uint32_t Xterm256Rgb(int index) {
  if (index >= 232) {
    uint32_t v = uint32_t(8 + 10 * (index - 232));
    return v << 16 | v << 8 | v;
  }
  int i = index - 16;
  return uint32_t(kCubeLevels[i / 36]) << 16 | uint32_t(kCubeLevels[i / 6 % 6]) << 8 | kCubeLevels[i % 6];
}

int NearestXterm256(uint8_t r, uint8_t g, uint8_t b) {
  int cube = 16 + 36 * NearestCubeStep(r) + 6 * NearestCubeStep(g) + NearestCubeStep(b);
  int grey = (int(r) + g + b) / 3;
  int step = std::clamp((grey - 8 + 5) / 10, 0, 23);
  int ramp = 232 + step;
  return Distance(r, g, b, Xterm256Rgb(ramp)) < Distance(r, g, b, Xterm256Rgb(cube)) ? ramp : cube;
}

// Scaling down, each output pixel is the area-weighted mean of the source
// pixels it covers: in units of 1/to of a source pixel, output pixel i
// spans [i*from, (i+1)*from) and source pixel j spans [j*to, (j+1)*to).
// Scaling up, it takes the source pixel under its centre.
void HalfBlockRenderer::BuildTaps(int from, int to, std::vector<int>& start, std::vector<Tap>& taps) {
  start.assign(size_t(to) + 1, 0);
  taps.clear();
  for (int i = 0; i < to; ++i) {
    start[size_t(i)] = int(taps.size());
    if (to <= from) {
      long lo = long(i) * from, hi = long(i + 1) * from;
      for (long j = lo / to; j * to < hi; ++j) {
        long overlap = std::min(hi, (j + 1) * to) - std::max(lo, j * to);
        if (overlap > 0) taps.push_back({int(j), uint32_t(overlap)});
      }
    } else {
      taps.push_back({int((long(2 * i + 1) * from) / (2L * to)), 1});
    }
  }
  start[size_t(to)] = int(taps.size());
}

// Each column's taps in a row of columnTaps_, so that every column sums the
// same way; and 2^40 / weightTotal_ rounded up, which divides exactly every
// sum a pixel can have (under 256 x weightTotal_, weightTotal_ at most
// 64,000: the error of the rounding stays below one over weightTotal_).
void HalfBlockRenderer::BuildColumnMap() {
  const size_t width = size_t(layout_.width);
  columnTaps_ = 1;
  for (size_t x = 0; x < width; ++x) columnTaps_ = std::max(columnTaps_, xStart_[x + 1] - xStart_[x]);
  columnSource_.assign(width * size_t(columnTaps_), 0);
  columnWeight_.assign(width * size_t(columnTaps_), 0);
  for (size_t x = 0; x < width; ++x) {
    for (int t = xStart_[x]; t < xStart_[x + 1]; ++t) {
      const size_t slot = x * size_t(columnTaps_) + size_t(t - xStart_[x]);
      columnSource_[slot] = uint16_t(xTaps_[size_t(t)].source);
      columnWeight_[slot] = xTaps_[size_t(t)].weight;
    }
  }
  divideBy_ = ((uint64_t(1) << kDivideShift) + weightTotal_ - 1) / weightTotal_;
  argb_.assign(size_t(kFrameBytes), 0);
  columns_.assign(size_t(4 * kSourceWidth), 0);
  spanStart_.assign(width, 0);
  spanLength_.assign(width, 0);
  spanMask_.assign(width, 0);
  for (size_t x = 0; x < width; ++x) {
    const int first = xTaps_[size_t(xStart_[x])].source, last = xTaps_[size_t(xStart_[x + 1] - 1)].source;
    spanStart_[x] = uint16_t(first);
    spanLength_[x] = uint16_t(last - first + 1);
    spanMask_[x] = FirstBytes(spanLength_[x]);
  }
  differ_.assign(size_t(kSourceWidth) + 8, 0);
}

void HalfBlockRenderer::Resize(int columns, int rows, double cellAspect) {
  layout_ = LayoutFor(columns, rows, glyphs_, cellAspect);
  BuildTaps(kSourceWidth, layout_.width, xStart_, xTaps_);
  BuildTaps(kSourceHeight, layout_.height, yStart_, yTaps_);
  uint32_t sumX = layout_.width <= kSourceWidth ? kSourceWidth : 1;
  uint32_t sumY = layout_.height <= kSourceHeight ? kSourceHeight : 1;
  weightTotal_ = sumX * sumY;
  BuildColumnMap();
  pixels_.assign(size_t(layout_.width) * size_t(layout_.height), 0);
  valid_ = false;
  scaled_ = false;
}

namespace {

// sum += row x weight, byte by byte: apart, so that the compiler can do
// sixteen at once.
void AddWeighted(uint16_t* __restrict sum, const uint8_t* __restrict row, uint16_t weight) {
  for (int i = 0; i < 4 * kSourceWidth; ++i) sum[i] = uint16_t(sum[i] + row[i] * weight);
}

}  // namespace

// The source rows under output row y, summed down each byte of each pixel:
// the row weights add up to at most 200, so a sum stays under 2^16.
void HalfBlockRenderer::SumColumns(int y) {
  uint16_t* sum = columns_.data();
  std::fill(columns_.begin(), columns_.end(), 0);
  for (int ty = yStart_[size_t(y)]; ty < yStart_[size_t(y) + 1]; ++ty) {
    const Tap& vy = yTaps_[size_t(ty)];
    const uint8_t* row = reinterpret_cast<const uint8_t*>(argb_.data() + vy.source * kSourceWidth);
    AddWeighted(sum, row, uint16_t(vy.weight));
  }
}

// Those column sums across each output column's taps, divided out and
// coded. The pixels are 0xAARRGGBB, so a pixel's bytes are blue, green, red
// and alpha in that order.
void HalfBlockRenderer::SumRow(uint32_t* out) const {
  const size_t taps = size_t(columnTaps_);
  for (size_t x = 0; x < size_t(layout_.width); ++x) {
    uint32_t b = 0, g = 0, r = 0;
    for (size_t t = 0; t < taps; ++t) {
      const uint16_t* c = columns_.data() + 4 * size_t(columnSource_[x * taps + t]);
      const uint32_t w = columnWeight_[x * taps + t];
      b += c[0] * w;
      g += c[1] * w;
      r += c[2] * w;
    }
    out[x] = Code(r, g, b);
  }
}

// A pixel's sums divided out, as its colour code.
uint32_t HalfBlockRenderer::Code(uint32_t red, uint32_t green, uint32_t blue) const {
  const uint64_t half = weightTotal_ / 2;
  auto divide = [&](uint32_t sum) { return uint8_t(((sum + half) * divideBy_) >> kDivideShift); };
  const uint8_t r8 = divide(red), g8 = divide(green), b8 = divide(blue);
  return palette_ == Palette::TrueColor ? uint32_t(r8) << 16 | uint32_t(g8) << 8 | b8
                                        : uint32_t(NearestXterm256(r8, g8, b8));
}

// One output pixel on its own, from the colours with their three channels
// side by side in one integer, 21 bits apart: a row's sum of a channel
// across a column's taps is at most 255 x 320, under 2^17.
uint32_t HalfBlockRenderer::PixelAt(const uint8_t* frame, const uint64_t spread[256], int x, int y) const {
  const size_t taps = size_t(columnTaps_), first = size_t(x) * taps;
  uint32_t r = 0, g = 0, b = 0;
  for (int ty = yStart_[size_t(y)]; ty < yStart_[size_t(y) + 1]; ++ty) {
    const Tap& vy = yTaps_[size_t(ty)];
    const uint8_t* row = frame + vy.source * kSourceWidth;
    uint64_t sum = 0;
    for (size_t t = first; t < first + taps; ++t) sum += spread[row[columnSource_[t]]] * columnWeight_[t];
    r += uint32_t(sum >> 42) * vy.weight;
    g += uint32_t(sum >> 21 & kChannelMask) * vy.weight;
    b += uint32_t(sum & kChannelMask) * vy.weight;
  }
  return Code(r, g, b);
}

namespace {

// Whether any of the `count` bytes from `from` is not 0, a word at a time.
bool AnyNonZero(const uint8_t* bytes, int from, int count) {
  for (; count > 0; from += 8, count -= 8) {
    if ((Word(bytes + from) & FirstBytes(count)) != 0) return true;
  }
  return false;
}

// differ = now ^ before (or |= for the rows after the first), byte by
// byte: apart, so that the compiler can do sixteen at once.
void MarkDifferences(uint8_t* __restrict differ, const uint8_t* __restrict now, const uint8_t* __restrict before,
                     bool first) {
  if (first) {
    for (int j = 0; j < kSourceWidth; ++j) differ[j] = uint8_t(now[j] ^ before[j]);
  } else {
    for (int j = 0; j < kSourceWidth; ++j) differ[j] = uint8_t(differ[j] | (now[j] ^ before[j]));
  }
}

}  // namespace

// The colours as the last frame's: only the pixels over source pixels that
// changed since then are worked out again, each on its own.
void HalfBlockRenderer::ResampleChanged(const FrameView& frame) {
  uint32_t lut[256];
  PaletteToArgb(frame, lut);
  uint64_t spread[256];
  for (int i = 0; i < 256; ++i) {
    spread[i] = uint64_t(lut[i] >> 16 & 0xFF) << 42 | uint64_t(lut[i] >> 8 & 0xFF) << 21 | (lut[i] & 0xFF);
  }
  const size_t width = size_t(layout_.width);
  for (int y = 0; y < layout_.height; ++y) {
    for (int ty = yStart_[size_t(y)]; ty < yStart_[size_t(y) + 1]; ++ty) {
      const size_t start = size_t(yTaps_[size_t(ty)].source) * kSourceWidth;
      MarkDifferences(differ_.data(), frame.pixels + start, lastFrame_.data() + start, ty == yStart_[size_t(y)]);
    }
    if (!AnyNonZero(differ_.data(), 0, kSourceWidth)) continue;
    for (size_t x = 0; x < width; ++x) {
      const bool changed = spanLength_[x] <= 8 ? (Word(differ_.data() + spanStart_[x]) & spanMask_[x]) != 0
                                               : AnyNonZero(differ_.data(), spanStart_[x], spanLength_[x]);
      if (!changed) continue;
      pixels_[size_t(y) * width + x] = PixelAt(frame.pixels, spread, int(x), y);
    }
  }
}

// Down, then across: each source pixel is looked up once, and summed down
// once for each output row it lies under.
void HalfBlockRenderer::Resample(const FrameView& frame) {
  PresentFrame(frame, argb_.data());
  for (int y = 0; y < layout_.height; ++y) {
    SumColumns(y);
    SumRow(pixels_.data() + size_t(y) * size_t(layout_.width));
  }
}

void HalfBlockRenderer::EmitColours(std::string& out, uint32_t fg, bool setFg, uint32_t bg, bool setBg) {
  if (!setFg && !setBg) return;
  out += "\x1b[";
  auto colour = [&](const char* prefix, uint32_t code) {
    out += prefix;
    if (palette_ == Palette::TrueColor) {
      out += ";2;";
      AppendNumber(out, code >> 16 & 0xFF);
      out += ';';
      AppendNumber(out, code >> 8 & 0xFF);
      out += ';';
      AppendNumber(out, code & 0xFF);
    } else {
      out += ";5;";
      AppendNumber(out, code);
    }
  };
  if (setFg) {
    colour("38", fg);
    fg_ = fg;
  }
  if (setBg) {
    if (setFg) out += ';';
    colour("48", bg);
    bg_ = bg;
  }
  out += 'm';
}

// The same colour table, and blanked or not, as the frame pixels_ were
// scaled from.
bool HalfBlockRenderer::SameColoursAsLast(const FrameView& frame) const {
  return scaled_ && std::memcmp(lastFrame_.data() + kFrameBytes, frame.palette, size_t(kPaletteBytes)) == 0 &&
         lastFrame_.back() == uint8_t(frame.blanked);
}

void HalfBlockRenderer::Keep(const FrameView& frame) {
  lastFrame_.resize(size_t(kFrameBytes) + size_t(kPaletteBytes) + 1);
  std::memcpy(lastFrame_.data(), frame.pixels, size_t(kFrameBytes));
  std::memcpy(lastFrame_.data() + kFrameBytes, frame.palette, size_t(kPaletteBytes));
  lastFrame_.back() = uint8_t(frame.blanked);
  scaled_ = true;
}

uint32_t HalfBlockRenderer::Black() const { return palette_ == Palette::TrueColor ? 0 : 16; }

void HalfBlockRenderer::MoveTo(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, unsigned(row + 1));
  out += ';';
  AppendNumber(out, unsigned(column + 1));
  out += 'H';
  cursorRow_ = row;
  cursorColumn_ = column;
}

// The whole terminal black: cleared in black where the terminal clears in
// the selected background, and the borders written as black spaces for one
// that clears in its own.
void HalfBlockRenderer::ClearToBlack(std::string& out) {
  out += "\x1b[0m";
  fg_ = bg_ = -1;
  EmitColours(out, 0, false, Black(), true);
  out += "\x1b[2J";
  const Layout& l = layout_;
  auto blank = [&](int row, int from, int to) {
    if (from >= to) return;
    MoveTo(out, row, from);
    out.append(size_t(to - from), ' ');
  };
  for (int row = 0; row < l.rows; ++row) {
    if (row < l.top || row >= l.top + l.cellRows()) {
      blank(row, 0, l.columns);
    } else {
      blank(row, 0, l.left);
      blank(row, l.left + l.width, l.columns);
    }
  }
  cursorRow_ = cursorColumn_ = -1;
  shown_.assign(size_t(l.width) * size_t(l.cellRows()) * 2, kNothing);
  valid_ = true;
}

std::pair<uint32_t, uint32_t> HalfBlockRenderer::CellPixels(int cell) const {
  const size_t width = size_t(layout_.width), row = size_t(cell / layout_.width), column = size_t(cell % layout_.width);
  const size_t first = row * size_t(layout_.pixelsPerCell) * width + column;
  return {pixels_[first], pixels_[first + width * size_t(layout_.pixelsPerCell - 1)]};
}

// With the colours selected now, the glyph that needs the fewest colour
// changes.
void HalfBlockRenderer::WriteCell(std::string& out, uint32_t top, uint32_t bottom) {
  if (top == bottom) {
    if (bg_ != top) EmitColours(out, 0, false, top, true);
    out += ' ';
    return;
  }
  int upperCost = (fg_ != top) + (bg_ != bottom);
  int lowerCost = (fg_ != bottom) + (bg_ != top);
  if (upperCost <= lowerCost) {
    EmitColours(out, top, fg_ != top, bottom, bg_ != bottom);
    out += kUpper;
  } else {
    EmitColours(out, bottom, fg_ != bottom, top, bg_ != top);
    out += kLower;
  }
}

// A cell that is already right costs nothing to write again when the
// colours it needs are selected; cheaper than a cursor move over a short gap.
bool HalfBlockRenderer::FreeToRewrite(int cell) const {
  uint32_t top = shown_[2 * size_t(cell)], bottom = shown_[2 * size_t(cell) + 1];
  if (top == bottom) return bg_ == top;
  return (fg_ == top && bg_ == bottom) || (fg_ == bottom && bg_ == top);
}

// The cursor to a cell, by the shortest way from where it is.
void HalfBlockRenderer::MoveToCell(std::string& out, int cell) {
  const int row = layout_.top + cell / layout_.width, column = layout_.left + cell % layout_.width;
  if (cursorRow_ != row || cursorColumn_ > column || cursorColumn_ < 0) {
    MoveTo(out, row, column);
    return;
  }
  const int gap = column - cursorColumn_;
  if (gap == 0) return;
  bool rewrite = gap <= 3;
  for (int k = 1; rewrite && k <= gap; ++k) rewrite = FreeToRewrite(cell - k);
  if (rewrite) {
    for (int k = gap; k >= 1; --k) WriteCell(out, shown_[2 * size_t(cell - k)], shown_[2 * size_t(cell - k) + 1]);
  } else {
    out += "\x1b[";
    if (gap > 1) AppendNumber(out, unsigned(gap));
    out += 'C';
  }
  cursorColumn_ = column;
}

void HalfBlockRenderer::Render(const FrameView& frame, std::string& out) {
  if (layout_.width <= 0 || layout_.height <= 0) return;
  if (SameColoursAsLast(frame)) {
    // A frame like the last one changes nothing on the terminal.
    if (valid_ && std::memcmp(lastFrame_.data(), frame.pixels, size_t(kFrameBytes)) == 0) return;
    ResampleChanged(frame);
  } else {
    Resample(frame);
  }
  Keep(frame);
  Encode(out);
}

void HalfBlockRenderer::RenderPixels(std::vector<uint32_t>& pixels, std::string& out) {
  if (layout_.width <= 0 || layout_.height <= 0 || pixels.size() != pixels_.size()) return;
  pixels_.swap(pixels);
  Encode(out);
  pixels_.swap(pixels);
  scaled_ = false;
}

// The cells that differ from what the terminal shows, in reading order.
void HalfBlockRenderer::Encode(std::string& out) {
  if (!valid_) ClearToBlack(out);
  const int cells = layout_.width * layout_.cellRows();
  for (int cell = 0; cell < cells; ++cell) {
    auto [top, bottom] = CellPixels(cell);
    if (shown_[2 * size_t(cell)] == top && shown_[2 * size_t(cell) + 1] == bottom) continue;
    MoveToCell(out, cell);
    WriteCell(out, top, bottom);
    shown_[2 * size_t(cell)] = top;
    shown_[2 * size_t(cell) + 1] = bottom;
    // After the last column the cursor waits to wrap: where it is then
    // differs between terminals.
    cursorColumn_ = cursorColumn_ + 1 < layout_.columns ? cursorColumn_ + 1 : -1;
  }
}

}  // namespace yex::term
