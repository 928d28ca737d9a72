#include "front/record/gif_writer.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <string>

namespace yex {

namespace {

int Collect(GifFileType* gif, const GifByteType* data, int size) {
  auto* buffer = static_cast<std::vector<uint8_t>*>(gif->UserData);
  buffer->insert(buffer->end(), data, data + size);
  return size;
}

ColorMapObject* MakeMap(const std::vector<uint32_t>& table) {
  int size = GifTableSize(int(table.size()));
  std::vector<GifColorType> colors(size, GifColorType{0, 0, 0});
  for (size_t i = 0; i < table.size(); ++i) {
    colors[i] = GifColorType{GifByteType(table[i] >> 16), GifByteType(table[i] >> 8), GifByteType(table[i])};
  }
  return GifMakeMapObject(size, colors.data());
}

}  // namespace

int GifTableSize(int entries) {
  int size = 2;
  while (size < entries) size *= 2;
  return size;
}

GifWriter::GifWriter(OutputFile& out, int width, int height, const std::vector<uint32_t>& global)
    : out_(out), width_(width), height_(height), global_(global) {
  for (size_t i = 0; i < global_.size(); ++i) {
    if (global_[i] == 0) {
      globalBlack_ = int(i);
      break;
    }
  }
  int error = 0;
  gif_ = EGifOpen(&buffer_, Collect, &error);
  if (gif_ == nullptr) throw FileError(std::string("cannot start a GIF: ") + GifErrorString(error));
  EGifSetGifVersion(gif_, true);
  ColorMapObject* map = MakeMap(global_);
  int status = EGifPutScreenDesc(gif_, width_, height_, 8, 0, map);
  GifFreeMapObject(map);
  Check(status, "screen descriptor");
  // Play for ever, as shared animations do.
  static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoop[] = {1, 0, 0};
  Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE), "loop extension");
  Check(EGifPutExtensionBlock(gif_, sizeof kNetscape, kNetscape), "loop extension");
  Check(EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop), "loop extension");
  Check(EGifPutExtensionTrailer(gif_), "loop extension");
  Drain();
}

GifWriter::~GifWriter() {
  if (gif_ != nullptr) {
    int error = 0;
    EGifCloseFile(gif_, &error);
  }
}

void GifWriter::Check(int status, const char* what) {
  if (status != GIF_OK) {
    throw FileError(std::string("cannot write the GIF's ") + what + ": " + GifErrorString(gif_->Error));
  }
}

void GifWriter::Drain() {
  if (buffer_.empty()) return;
  out_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void GifWriter::AddFrame(const RecordedImage& frame, int centiseconds) {
  Box box = first_ ? Box{0, 0, width_ - 1, height_ - 1} : ChangedBox(frame);
  if (box.Empty()) {
    pending_.delay += centiseconds;  // nothing changed: show the last one longer
    return;
  }
  Flush();
  bool whole = first_;
  first_ = false;
  Colours used{};
  bool anyUnchanged = StartPending(frame, box, whole, used);
  lastPixels_ = frame.pixels;
  lastTable_ = frame.table;
  pending_.delay = centiseconds;
  const std::vector<uint32_t>& colours = ChooseTable(frame.table, used);
  pending_.transparent = anyUnchanged ? MakeUnchangedTransparent(used, colours.size()) : -1;
}

// What is on the screen is always the last frame's pixels through the last
// frame's table: every pixel that would look different was drawn. The box
// is around every pixel whose colour differs from what is shown, and diff_
// marks which those pixels are.
GifWriter::Box GifWriter::ChangedBox(const RecordedImage& frame) {
  const uint32_t* table = frame.table.data();
  const uint32_t* before = lastTable_.data();
  bool sameTable = frame.table == lastTable_;
  Box box{width_, height_, -1, -1};
  diff_.resize(frame.pixels.size());
  for (int y = 0; y < height_; ++y) {
    size_t row = size_t(y) * width_;
    const uint8_t* now = &frame.pixels[row];
    const uint8_t* was = &lastPixels_[row];
    uint8_t* mark = &diff_[row];
    if (sameTable && std::memcmp(now, was, width_) == 0) {
      std::memset(mark, 0, width_);
      continue;
    }
    int first = -1, last = -1;
    for (int x = 0; x < width_; ++x) {
      bool d = sameTable ? now[x] != was[x] && table[now[x]] != before[was[x]] : table[now[x]] != before[was[x]];
      mark[x] = d;
      if (d) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) continue;
    box.x0 = std::min(box.x0, first);
    box.x1 = std::max(box.x1, last);
    box.y0 = std::min(box.y0, y);
    box.y1 = y;
  }
  return box;
}

// The box's pixels become the pending frame; changed_ marks those that
// differ from what is shown (all of them in a whole frame), `used` the
// entries they use. Returns whether any pixel in the box kept its colour.
bool GifWriter::StartPending(const RecordedImage& frame, const Box& box, bool whole, Colours& used) {
  Pending& p = pending_;
  p.valid = true;
  p.left = box.x0, p.top = box.y0, p.width = box.x1 - box.x0 + 1, p.height = box.y1 - box.y0 + 1;
  p.pixels.resize(size_t(p.width) * p.height);
  changed_.assign(p.pixels.size(), 1);
  bool anyUnchanged = false;
  for (int y = 0; y < p.height; ++y) {
    uint8_t* dst = &p.pixels[size_t(y) * p.width];
    uint8_t* mark = &changed_[size_t(y) * p.width];
    size_t row = size_t(box.y0 + y) * width_ + box.x0;
    std::memcpy(dst, &frame.pixels[row], p.width);
    for (int x = 0; x < p.width; ++x) {
      if (!whole && !diff_[row + x]) {
        mark[x] = 0;
        anyUnchanged = true;
      } else {
        used[dst[x]] = true;
      }
    }
  }
  return anyUnchanged;
}

// The frame's own table only when the global one cannot show its pixels;
// otherwise the changed pixels are renumbered into the global table and
// `used` then names global entries. Returns the table the pending frame is
// drawn through.
const std::vector<uint32_t>& GifWriter::ChooseTable(const std::vector<uint32_t>& table, Colours& used) {
  Pending& p = pending_;
  p.table.clear();
  bool same = table.size() <= global_.size() && std::equal(table.begin(), table.end(), global_.begin());
  if (same) return global_;
  uint8_t remap[256];
  for (int i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    int entry = GlobalEntryFor(table[i], i);
    if (entry < 0) {
      p.table = table;
      return p.table;
    }
    remap[i] = uint8_t(entry);
  }
  Colours remapped{};
  for (int i = 0; i < 256; ++i) {
    if (used[i]) remapped[remap[i]] = true;
  }
  for (size_t n = 0; n < p.pixels.size(); ++n) {
    if (changed_[n]) p.pixels[n] = remap[p.pixels[n]];
  }
  used = remapped;
  return global_;
}

// The global entry that shows `colour` for the frame's entry `index`: the
// same entry where it holds that colour, the global black for black, else
// the first that holds it; -1 where none does.
int GifWriter::GlobalEntryFor(uint32_t colour, int index) const {
  if (size_t(index) < global_.size() && global_[index] == colour) return index;
  if (colour == 0 && globalBlack_ >= 0) return globalBlack_;
  auto it = std::find(global_.begin(), global_.end(), colour);
  return it == global_.end() ? -1 : int(it - global_.begin());
}

// Pixels that keep their colour become transparent, so that what is stored
// is only what changed; it packs far better. Needs an entry of the table
// (of `entries`, as written) that no changed pixel uses; returns it, or -1.
int GifWriter::MakeUnchangedTransparent(const Colours& used, size_t entries) {
  int size = GifTableSize(int(entries));
  int transparent = -1;
  for (int i = 0; i < size && transparent < 0; ++i) {
    if (!used[i]) transparent = i;
  }
  if (transparent < 0) return -1;
  Pending& p = pending_;
  for (size_t n = 0; n < p.pixels.size(); ++n) {
    if (!changed_[n]) p.pixels[n] = uint8_t(transparent);
  }
  return transparent;
}

void GifWriter::Flush() {
  if (!pending_.valid) return;
  Pending& p = pending_;
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = std::min(p.delay, 65535);
  gcb.TransparentColor = p.transparent >= 0 ? p.transparent : NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  size_t len = EGifGCBToExtension(&gcb, ext);
  Check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(len), ext), "frame timing");
  ColorMapObject* map = p.table.empty() ? nullptr : MakeMap(p.table);
  // giflib keeps a copy of the last local table and, given none, drops the
  // pointer to it without freeing it; free it first.
  if (gif_->Image.ColorMap != nullptr) {
    GifFreeMapObject(gif_->Image.ColorMap);
    gif_->Image.ColorMap = nullptr;
  }
  int status = EGifPutImageDesc(gif_, p.left, p.top, p.width, p.height, false, map);
  if (map != nullptr) GifFreeMapObject(map);
  Check(status, "image descriptor");
  for (int y = 0; y < p.height; ++y) {
    Check(EGifPutLine(gif_, &p.pixels[size_t(y) * p.width], p.width), "pixels");
    if (buffer_.size() > (1 << 16)) Drain();
  }
  Drain();
  p.valid = false;
  ++written_;
}

void GifWriter::Finish() {
  Flush();
  int error = 0;
  int status = EGifCloseFile(gif_, &error);
  gif_ = nullptr;
  if (status != GIF_OK) throw FileError(std::string("cannot finish the GIF: ") + GifErrorString(error));
  Drain();
}

}  // namespace yex
