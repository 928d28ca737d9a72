#include "front/terminal/detail/sixel.h"

#include <algorithm>
#include <numeric>

namespace yex::term {

namespace {

constexpr int kBandRows = 6;

// `count` sixels of one value; a repeat where it is shorter ("!12~" for
// twelve).
void AppendRun(std::string& out, char sixel, int count) {
  if (count > 3) {
    out += '!';
    AppendNumber(out, unsigned(count));
    out += sixel;
  } else {
    out.append(size_t(count), sixel);
  }
}

}  // namespace

int SixelPercent(uint8_t level8) { return (int(level8) * 100 + 127) / 255; }

void SixelRenderer::Usable(const PixelArea& area, int* width, int* height) const {
  // The cursor goes below an image once it is drawn: one that reached the
  // last row would scroll the screen. Konsole counts the image's last band
  // whole, rows it draws nothing in too: a band may run on five rows past
  // the picture.
  *width = area.width();
  *height = std::max(std::max(area.rows - 1, 0) * area.cellHeight - (kBandRows - 1), 0);
  // The opaque form's images may reach the end of the last row but one, in
  // whole cells.
  cellsWidth_ = area.width();
  cellsRows_ = std::max(area.rows - 1, 0);
}

int SixelRenderer::RegisterFor(uint8_t index) {
  int& reg = registerOf_[index];
  if (reg >= 0) return reg;
  // Indices of one colour share a register, and so a pass over the band.
  auto same = std::find(registers_.begin(), registers_.end(), rgb_[index]);
  reg = int(same - registers_.begin());
  if (same == registers_.end()) registers_.push_back(rgb_[index]);
  return reg;
}

bool SixelRenderer::BandSpans(const Changes& changed, int top) {
  const Scaler& s = scaler();
  band_.clear();
  int last = -1;  // the source row just taken: a band's rows repeat them
  for (int y = std::max(top, 0); y < std::min(top + kBandRows, layout().height); ++y) {
    if (s.SourceY(y) == last) continue;
    last = s.SourceY(y);
    for (const Span& c : changed[size_t(last)]) {
      const Span span{s.FirstX(c.first), s.FirstX(c.last)};
      if (!span.empty()) band_.push_back(span);
    }
  }
  std::sort(band_.begin(), band_.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
  size_t kept = 0;
  for (const Span& span : band_) {
    if (kept > 0 && span.first <= band_[kept - 1].last) {
      band_[kept - 1].last = std::max(band_[kept - 1].last, span.last);
    } else {
      band_[kept++] = span;
    }
  }
  band_.resize(kept);
  return kept > 0;
}

// The picture's rows [top, top + 6) (those inside it) in the columns of
// band_. Each column's colours, from the top down, go to passes: the first
// pass draws every column's first colour, switching colour where it
// changes, the next pass the columns with a second colour, and so on; a
// band of one source row takes one pass, one across a row boundary two.
// A pass draws its colour over the rows of the later colours too, which
// the later passes draw over again: every column of the first pass is
// then whole, and its runs long.
void SixelRenderer::EncodeBand(const FrameView& frame, int top, int originX, int rowsEnd, bool opaque,
                               std::string& body) {
  const Scaler& s = scaler();
  const int first = band_.front().first;
  const size_t width = size_t(band_.back().last - first);
  const uint8_t* rows[kBandRows] = {};
  bool offPicture[kBandRows] = {};  // drawn black
  for (int k = 0; k < kBandRows; ++k) {
    const int y = top + k;
    if (y >= rowsEnd) continue;
    if (y >= 0 && y < layout().height) {
      rows[k] = frame.pixels + s.SourceY(y) * kSourceWidth;
    } else {
      offPicture[k] = opaque;
    }
  }
  count_.assign(width, 0);
  passReg_.resize(kBandRows * width);
  passBits_.resize(kBandRows * width);
  int passes = 0;
  for (const Span& span : band_) {
    for (int x = span.first; x < span.last; ++x) {
      const size_t c = size_t(x - first);
      const bool inside = x >= 0 && x < layout().width;
      const int sx = inside ? s.SourceX(x) : 0;
      int n = 0;
      for (int k = 0; k < kBandRows; ++k) {
        uint8_t reg;
        if (rows[k] != nullptr && inside) {
          reg = uint8_t(RegisterFor(rows[k][sx]));
        } else if (offPicture[k] || (rows[k] != nullptr && opaque)) {
          reg = uint8_t(BlackRegister());
        } else {
          continue;
        }
        int j = 0;
        while (j < n && passReg_[size_t(j) * width + c] != reg) ++j;
        if (j == n) {
          passReg_[size_t(j) * width + c] = reg;
          passBits_[size_t(j) * width + c] = 0;
          ++n;
        }
        passBits_[size_t(j) * width + c] |= uint8_t(1 << k);
      }
      for (int j = n - 2; j >= 0; --j) passBits_[size_t(j) * width + c] |= passBits_[size_t(j + 1) * width + c];
      count_[c] = uint8_t(n);
      passes = std::max(passes, n);
    }
  }
  for (int p = 0; p < passes; ++p) {
    if (p > 0) body += '$';  // back to the band's left edge
    const uint8_t* reg = passReg_.data() + size_t(p) * width;
    const uint8_t* bits = passBits_.data() + size_t(p) * width;
    int skip = first - originX;  // columns to pass over before the next sixel
    for (size_t c = 0; c < width;) {
      if (count_[c] <= p) {
        ++skip;
        ++c;
        continue;
      }
      if (skip > 0) AppendRun(body, '?', skip);
      skip = 0;
      if (reg[c] != current_) {
        body += '#';
        AppendNumber(body, reg[c]);
        current_ = reg[c];
      }
      size_t end = c + 1;
      while (end < width && count_[end] > p && reg[end] == reg[c] && bits[end] == bits[c]) ++end;
      AppendRun(body, char(63 + bits[c]), int(end - c));
      c = end;
    }
  }
}

void SixelRenderer::NewImage() {
  std::fill(std::begin(registerOf_), std::end(registerOf_), -1);
  registers_.clear();
  current_ = -1;
  black_ = -1;
}

int SixelRenderer::BlackRegister() {
  if (black_ >= 0) return black_;
  auto same = std::find(registers_.begin(), registers_.end(), 0u);
  black_ = int(same - registers_.begin());
  if (same != registers_.end()) return black_;
  if (registers_.size() < 256) {
    registers_.push_back(0);
    return black_;
  }
  // Every register taken by the picture's colours: the darkest of them.
  auto level = [](uint32_t c) { return (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF); };
  black_ = int(std::min_element(registers_.begin(), registers_.end(),
                                [&](uint32_t a, uint32_t b) { return level(a) < level(b); }) -
               registers_.begin());
  return black_;
}

void SixelRenderer::Image(int row, int column, int width, int height, const std::string& body, std::string& out) {
  out += "\x1b[";
  AppendNumber(out, unsigned(row + 1));
  out += ';';
  AppendNumber(out, unsigned(column + 1));
  // Pixels one to one, and transparent where the image draws nothing (the
  // opaque form draws every pixel, and needs no transparency).
  out += "H\x1bP0;1;0q\"1;1;";
  AppendNumber(out, unsigned(width));
  out += ';';
  AppendNumber(out, unsigned(height));
  for (size_t r = 0; r < registers_.size(); ++r) {
    out += '#';
    AppendNumber(out, unsigned(r));
    out += ";2";
    for (int shift : {16, 8, 0}) {
      out += ';';
      AppendNumber(out, unsigned(SixelPercent(uint8_t(registers_[r] >> shift))));
    }
  }
  out += body;
  out += "\x1b\\";
}

void SixelRenderer::Encode(const FrameView& frame, const Changes& changed, bool, std::string& out) {
  FrameColours(frame, rgb_);
  if (opaque_) {
    EncodeOpaque(changed, frame, out);
  } else {
    EncodeTransparent(frame, changed, out);
  }
}

void SixelRenderer::EncodeTransparent(const FrameView& frame, const Changes& changed, std::string& out) {
  const PixelLayout& l = layout();
  const Scaler& s = scaler();
  // The first and last rows of the picture that changed, and the leftmost
  // column.
  int y0 = -1, y1 = -1, x0 = l.width;
  for (int y = 0; y < l.height; ++y) {
    for (const Span& c : changed[size_t(s.SourceY(y))]) {
      const Span span{s.FirstX(c.first), s.FirstX(c.last)};
      if (span.empty()) continue;
      if (y0 < 0) y0 = y;
      y1 = y;
      x0 = std::min(x0, span.first);
    }
  }
  if (y0 < 0) return;
  // An image begins at the top-left corner of the cell the cursor is in.
  const int row = (l.top + y0) / l.cellHeight, column = (l.left + x0) / l.cellWidth;
  const int originY = row * l.cellHeight - l.top, originX = column * l.cellWidth - l.left;

  NewImage();
  std::string body;
  int bottom = originY, right = originX;
  for (int top = originY; top <= y1; top += kBandRows) {
    if (top > originY) body += '-';  // the next band
    if (!BandSpans(changed, top)) continue;
    EncodeBand(frame, top, originX, l.height, false, body);
    bottom = std::min(top + kBandRows, l.height);
    right = std::max(right, band_.back().last);
  }
  Image(row, column, right - originX, bottom - originY, body, out);
}

// Each cluster of changes in a block of text rows is an image of whole
// cells: from the top of the block and the left of the first changed
// column's cell to the right of the last changed column's, every pixel
// drawn with its colour. A terminal that paints what an image leaves out
// with the background finds nothing left out, and one that keeps images by
// the cell (mlterm: a cell an image touches shows only that image) finds no
// cell drawn in part. A block is as many rows as make a whole number of
// six-row bands (one of 12 or 18 pixels, three of 20, six of 19). Changes
// closer than kOpaqueGap pixels share an image: the pixels between cost
// less than another image's registers.
void SixelRenderer::EncodeOpaque(const Changes& changed, const FrameView& frame, std::string& out) {
  constexpr int kOpaqueGap = 48;
  const PixelLayout& l = layout();
  const Scaler& s = scaler();
  // The rows and columns the images may reach, in the picture's own: whole
  // cells, off the last row.
  const int bottom = cellsRows_ * l.cellHeight - l.top, right = cellsWidth_ - l.left;
  const int firstRow = l.top / l.cellHeight, lastRow = (l.top + l.height - 1) / l.cellHeight;
  const int block = kBandRows / std::gcd(l.cellHeight, kBandRows);
  std::vector<Span>& spans = rowSpans_;
  for (int start = firstRow; start <= lastRow; start += block) {
    // The last block ends at the last row but one, over the one before it
    // if need be.
    const int row = std::max(std::min(start, cellsRows_ - block), 0);
    // The changed columns of the block's picture rows, in the terminal's.
    const int originY = row * l.cellHeight - l.top;
    const int y0 = std::max(originY, 0), y1 = std::min(originY + block * l.cellHeight, l.height);
    spans.clear();
    int source = -1;
    for (int y = y0; y < y1; ++y) {
      if (s.SourceY(y) == source) continue;
      source = s.SourceY(y);
      for (const Span& c : changed[size_t(source)]) {
        const Span span{s.FirstX(c.first), s.FirstX(c.last)};
        if (!span.empty()) spans.push_back(span);
      }
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    size_t kept = 0;
    for (const Span& span : spans) {
      if (kept > 0 && span.first <= spans[kept - 1].last + kOpaqueGap) {
        spans[kept - 1].last = std::max(spans[kept - 1].last, span.last);
      } else {
        spans[kept++] = span;
      }
    }
    spans.resize(kept);
    const int end = std::min(originY + block * l.cellHeight, bottom);
    for (const Span& span : spans) {
      const int column = (l.left + span.first) / l.cellWidth;
      const int lastColumn = (l.left + span.last + l.cellWidth - 1) / l.cellWidth;
      const int originX = column * l.cellWidth - l.left;
      const int endX = std::min(lastColumn * l.cellWidth - l.left, right);
      NewImage();
      body_.clear();
      band_.assign(1, Span{originX, endX});
      for (int top = originY; top < end; top += kBandRows) {
        if (top > originY) body_ += '-';
        EncodeBand(frame, top, originX, end, true, body_);
      }
      Image(row, column, endX - originX, end - originY, body_, out);
    }
  }
}

}  // namespace yex::term
