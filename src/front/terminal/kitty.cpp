#include "front/terminal/detail/kitty.h"

#include <algorithm>
#include <stdexcept>
#include <zlib.h>

#include "front/terminal/detail/graphics_query.h"

namespace yex::term {

namespace {

// The protocol's limit for one chunk of data.
constexpr size_t kChunk = 4096;
// Changes are sent by tiles of the source: a tile with a changed pixel is
// sent whole, and tiles side by side (and rows of them of the same width)
// as one rectangle.
constexpr int kTileWidth = 16, kTileHeight = 8;
constexpr int kTileColumns = kSourceWidth / kTileWidth, kTileRows = kSourceHeight / kTileHeight;
// zlib's default level: its longer search finds the rows a scaled frame
// repeats, which the fastest levels miss (a frame of the picture packs to
// 86 kB rather than 322 kB, in twice the time: 28 ms for 1333x1000).
constexpr int kLevel = 6;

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

std::string KittyDeleteAtEnd(bool tmux, bool blankFirst) {
  // One pixel of RGBA, all four bytes 0: transmitted only (a=t), not
  // placed, under the image's id, so that it replaces the image's data.
  const std::string blank = "\x1b_Gq=2,a=t,i=" YEX_KITTY_IMAGE_ID ",f=32,s=1,v=1;AAAAAA==\x1b\\";
  std::string out;
  if (blankFirst) out = tmux ? WrapForTmux(blank) : blank;
  out += tmux ? kKittyDeleteInTmux : kKittyDelete;
  return out;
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

void KittyRenderer::Emit(const std::string& sequence, std::string& out) const {
  if (tmux_) {
    out += WrapForTmux(sequence);
  } else {
    out += sequence;
  }
}

void KittyRenderer::Transmit(const std::string& keys, std::string& out) {
  base64_.clear();
  AppendBase64(packed_.data(), packed_.size(), base64_);
  for (size_t at = 0; at < base64_.size(); at += kChunk) {
    const bool more = at + kChunk < base64_.size();
    // The keys in the first chunk; the rest say only that more follows.
    // The first goes after what command_ holds already (a cursor move).
    if (at > 0) command_.clear();
    command_ += "\x1b_G";
    command_ += at == 0 ? keys : "q=2";
    if (more || at > 0) command_ += more ? ",m=1" : ",m=0";
    command_ += ';';
    command_.append(base64_, at, kChunk);
    command_ += "\x1b\\";
    Emit(command_, out);
  }
  command_.clear();
}

void KittyRenderer::Place(const FrameView& frame, std::string& out) {
  const PixelLayout& l = layout();
  const Rect whole{0, 0, l.width, l.height};
  Pack(frame, whole);
  // One image at a time: the last one goes, with its data, before the
  // next one comes under the same id.
  if (placed_) out += tmux_ ? kKittyDeleteInTmux : kKittyDelete;
  // The placement is where the cursor is: inside tmux, the terminal's own
  // cursor, moved in the same wrapped command.
  command_ = "\x1b[";
  AppendNumber(command_, unsigned(l.top / l.cellHeight + 1 + (tmux_ ? paneTop_ : 0)));
  command_ += ';';
  AppendNumber(command_, unsigned(l.left / l.cellWidth + 1 + (tmux_ ? paneLeft_ : 0)));
  command_ += 'H';
  if (!tmux_) {
    out += command_;
    command_.clear();
  }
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
  bool tiles[kTileRows][kTileColumns] = {};
  int dirty = 0;
  for (int row = 0; row < kSourceHeight; ++row) {
    for (const Span& c : changed[size_t(row)]) {
      for (int t = c.first / kTileWidth; t <= (c.last - 1) / kTileWidth; ++t) {
        dirty += !tiles[row / kTileHeight][t];
        tiles[row / kTileHeight][t] = true;
      }
    }
  }
  // Most of the frame changed (a fade): the image sent again whole packs
  // smaller than its pieces, each of which starts zlib afresh. A terminal
  // that draws no edits gets every frame so.
  if (whole || whole_ || 2 * dirty > kTileRows * kTileColumns) {
    Place(frame, out);
    return;
  }
  // Runs of changed tiles in a row of tiles; a run the same as one in the
  // row above makes that rectangle taller.
  struct Run {
    int first, last, top;
  };
  std::vector<Run> open, next;
  auto edit = [&](const Run& run, int bottom) {
    const Scaler& s = scaler();
    const int x = s.FirstX(run.first * kTileWidth), y = s.FirstY(run.top * kTileHeight);
    const Rect rect{x, y, s.FirstX(run.last * kTileWidth) - x, s.FirstY(bottom * kTileHeight) - y};
    if (rect.width > 0 && rect.height > 0) Edit(frame, rect, out);
  };
  for (int ty = 0; ty <= kTileRows; ++ty) {
    next.clear();
    for (int tx = 0; ty < kTileRows && tx < kTileColumns; ++tx) {
      if (!tiles[ty][tx]) continue;
      int end = tx;
      while (end < kTileColumns && tiles[ty][end]) ++end;
      auto above = std::find_if(open.begin(), open.end(), [&](const Run& r) { return r.first == tx && r.last == end; });
      next.push_back({tx, end, above != open.end() ? above->top : ty});
      if (above != open.end()) above->top = -1;  // taken on
      tx = end;
    }
    for (const Run& r : open) {
      if (r.top >= 0) edit(r, ty);
    }
    open.swap(next);
  }
}

}  // namespace yex::term
