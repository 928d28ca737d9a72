#include "front/terminal/kitty.h"

#include <algorithm>
#include <stdexcept>
#include <zlib.h>

namespace yex::term {

namespace {

// The protocol's limit for one chunk of data.
constexpr size_t kChunk = 4096;
// Rows that did not change between two that did: up to this many, one
// rectangle takes both, which costs less than another command.
constexpr int kJoinGap = 3;
// zlib's fastest level: a frame drawn whole is megabytes of RGB, and every
// level packs its repeated pixels and rows about as well.
constexpr int kLevel = 1;

void AppendKey(std::string& out, const char* key, unsigned value) {
  out += ',';
  out += key;
  out += '=';
  AppendNumber(out, value);
}

}  // namespace

void AppendBase64(const uint8_t* data, size_t size, std::string& out) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  out.reserve(out.size() + (size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
    out += kDigits[v >> 18];
    out += kDigits[v >> 12 & 63];
    out += kDigits[v >> 6 & 63];
    out += kDigits[v & 63];
  }
  if (i < size) {
    uint32_t v = uint32_t(data[i]) << 16 | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0);
    out += kDigits[v >> 18];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < size ? kDigits[v >> 6 & 63] : '=';
    out += '=';
  }
}

void KittyRenderer::Pack(const FrameView& frame, const Rect& rect) {
  const Scaler& s = scaler();
  pixels_.resize(size_t(rect.width) * size_t(rect.height) * 3);
  uint8_t* p = pixels_.data();
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const uint8_t* source = frame.pixels + s.SourceY(y) * kSourceWidth;
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const uint32_t c = rgb_[source[s.SourceX(x)]];
      *p++ = uint8_t(c >> 16);
      *p++ = uint8_t(c >> 8);
      *p++ = uint8_t(c);
    }
  }
  uLongf size = compressBound(uLong(pixels_.size()));
  packed_.resize(size);
  if (compress2(packed_.data(), &size, pixels_.data(), uLong(pixels_.size()), kLevel) != Z_OK) {
    throw std::runtime_error("zlib could not compress a frame");
  }
  packed_.resize(size);
}

void KittyRenderer::Transmit(const std::string& keys, std::string& out) {
  base64_.clear();
  AppendBase64(packed_.data(), packed_.size(), base64_);
  for (size_t at = 0; at < base64_.size(); at += kChunk) {
    const bool more = at + kChunk < base64_.size();
    out += "\x1b_G";
    if (at == 0) {
      out += keys;
      if (more) out += ',';
    }
    if (at > 0) out += "q=2,";
    if (more || at > 0) out += more ? "m=1" : "m=0";
    out += ';';
    out.append(base64_, at, kChunk);
    out += "\x1b\\";
  }
}

void KittyRenderer::Place(const FrameView& frame, std::string& out) {
  const PixelLayout& l = layout();
  const Rect whole{0, 0, l.width, l.height};
  Pack(frame, whole);
  // One image at a time: the last one goes before the next one comes.
  if (placed_) out += kKittyDelete;
  out += "\x1b[";
  AppendNumber(out, unsigned(l.top / l.cellHeight + 1));
  out += ';';
  AppendNumber(out, unsigned(l.left / l.cellWidth + 1));
  out += 'H';
  // Quietly (q=2: no answers into the input), the cursor left where it is
  // (C=1), offset within its cell (X, Y).
  std::string keys = "q=2,a=T";
  AppendKey(keys, "i", kKittyImageId);
  keys += ",p=1,f=24,o=z,C=1";
  AppendKey(keys, "s", unsigned(l.width));
  AppendKey(keys, "v", unsigned(l.height));
  if (l.left % l.cellWidth) AppendKey(keys, "X", unsigned(l.left % l.cellWidth));
  if (l.top % l.cellHeight) AppendKey(keys, "Y", unsigned(l.top % l.cellHeight));
  Transmit(keys, out);
  placed_ = true;
}

// kitty (0.26 at least) loses an edit sent in chunks, so each edit is one
// command of at most one chunk: a rectangle that packs larger is sent in
// strips, as many rows to a strip as the first try says will fit.
void KittyRenderer::Edit(const FrameView& frame, const Rect& rect, std::string& out) {
  int rows = rect.height;
  for (int y = rect.y; y < rect.y + rect.height;) {
    Rect strip{rect.x, y, rect.width, std::min(rows, rect.y + rect.height - y)};
    Pack(frame, strip);
    const size_t size = (packed_.size() + 2) / 3 * 4;
    if (size > kChunk && strip.height > 1) {
      rows = std::max(1, int(double(strip.height) * kChunk / double(size) * 0.9));
      continue;
    }
    if (size > kChunk && strip.width > 1) {
      // One row too many colours to pack small: its halves, side by side.
      const int half = strip.width / 2;
      Edit(frame, Rect{strip.x, y, half, 1}, out);
      Edit(frame, Rect{strip.x + half, y, strip.width - half, 1}, out);
    } else {
      EditPacked(strip, out);
    }
    y += strip.height;
  }
}

void KittyRenderer::EditPacked(const Rect& rect, std::string& out) {
  // The image's first (and only) frame edited in place.
  std::string keys = "q=2,a=f";
  AppendKey(keys, "i", kKittyImageId);
  keys += ",r=1,f=24,o=z";
  AppendKey(keys, "x", unsigned(rect.x));
  AppendKey(keys, "y", unsigned(rect.y));
  AppendKey(keys, "s", unsigned(rect.width));
  AppendKey(keys, "v", unsigned(rect.height));
  Transmit(keys, out);
}

void KittyRenderer::Encode(const FrameView& frame, const Changes& changed, bool whole, std::string& out) {
  FrameColours(frame, rgb_);
  if (whole) {
    Place(frame, out);
    return;
  }
  const Scaler& s = scaler();
  auto edit = [&](int firstRow, int lastRow, Span span) {
    const int x = s.FirstX(span.first), y = s.FirstY(firstRow);
    const Rect rect{x, y, s.FirstX(span.last) - x, s.FirstY(lastRow + 1) - y};
    if (rect.width > 0 && rect.height > 0) Edit(frame, rect, out);
  };
  int firstRow = -1, lastRow = -1;
  Span span;
  for (int row = 0; row < kSourceHeight; ++row) {
    const Span c = changed[size_t(row)];
    if (c.empty()) continue;
    if (firstRow >= 0 && row - lastRow - 1 > kJoinGap) {
      edit(firstRow, lastRow, span);
      firstRow = -1;
    }
    if (firstRow < 0) {
      firstRow = row;
      span = c;
    }
    lastRow = row;
    span = Span{std::min(span.first, c.first), std::max(span.last, c.last)};
  }
  if (firstRow >= 0) edit(firstRow, lastRow, span);
}

}  // namespace yex::term
