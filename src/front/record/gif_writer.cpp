#include "front/record/detail/gif_writer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <gif_lib.h>
#include <string>

#include "front/record/detail/pipeline.h"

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

void CheckGif(GifFileType* gif, int status, const char* what) {
  if (status != GIF_OK) {
    throw FileError(std::string("cannot write the GIF's ") + what + ": " + GifErrorString(gif->Error));
  }
}

// A giflib writer whose bytes are collected in `buffer`, begun with the
// GIF's header and screen: each frame's bytes depend on the screen's table
// and on nothing written before them.
GifFileType* OpenGif(std::vector<uint8_t>& buffer, int width, int height, const std::vector<uint32_t>& global) {
  int error = 0;
  GifFileType* gif = EGifOpen(&buffer, Collect, &error);
  if (gif == nullptr) throw FileError(std::string("cannot start a GIF: ") + GifErrorString(error));
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = MakeMap(global);
  int status = EGifPutScreenDesc(gif, width, height, 8, 0, map);
  GifFreeMapObject(map);
  if (status != GIF_OK) {
    int why = gif->Error;
    EGifCloseFile(gif, &error);
    throw FileError(std::string("cannot write the GIF's screen descriptor: ") + GifErrorString(why));
  }
  return gif;
}

// The control extension that gives a frame its delay and its transparent
// entry, as giflib writes it.
constexpr uint8_t kExtension = 0x21, kDescriptor = 0x2C;  // what begins each

void PutTiming(const GifFrame& f, std::vector<uint8_t>& out) {
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = std::min(f.delay, 65535);
  gcb.TransparentColor = f.transparent >= 0 ? f.transparent : NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  size_t len = EGifGCBToExtension(&gcb, ext);
  out.insert(out.end(), {kExtension, uint8_t(GRAPHICS_EXT_FUNC_CODE), uint8_t(len)});
  out.insert(out.end(), ext, ext + len);
  out.push_back(0);
}

void PutWord(int word, std::vector<uint8_t>& out) {
  out.push_back(uint8_t(word));
  out.push_back(uint8_t(word >> 8));
}

// Bits a pixel of a table: what giflib gives the table it makes of one.
int TableBits(size_t entries) {
  int bits = 1;
  while ((size_t(1) << bits) < size_t(GifTableSize(int(entries)))) ++bits;
  return bits;
}

// Codes into bytes, least significant bit first, and the bytes into
// sub-blocks of at most 255 after their length; the last is an empty one.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>& out) : out_(out), lengthAt_(out.size()) { out_.push_back(0); }
  void Put(int code, int bits) {
    bits_ |= uint64_t(code) << used_;
    used_ += bits;
    while (used_ >= 8) {
      Byte(uint8_t(bits_));
      bits_ >>= 8;
      used_ -= 8;
    }
  }
  void Finish() {
    if (used_ > 0) Byte(uint8_t(bits_));
    if (count_ > 0) {
      out_[lengthAt_] = uint8_t(count_);
      out_.push_back(0);
    }  // else the empty block is there already
  }

 private:
  void Byte(uint8_t b) {
    if (count_ == 255) {
      out_[lengthAt_] = 255;
      lengthAt_ = out_.size();
      out_.push_back(0);
      count_ = 0;
    }
    out_.push_back(b);
    ++count_;
  }
  std::vector<uint8_t>& out_;
  size_t lengthAt_;
  int count_ = 0;
  uint64_t bits_ = 0;
  int used_ = 0;
};

// The dictionary of the strings coded so far, each a code and a pixel
// after it, looked up directly: 2 MB for pixels of 8 bits, a small part of
// it for fewer (a frame in a few colours), and cleared entry by entry. The
// strings that are one pixel over and over (the runs) are also kept by
// length: each run's string is there for every length up to the longest, so
// a run in the pixels is matched by counting it.
class Strings {
 public:
  Strings() : codes_(size_t(4096) << 8, 0), runCodes_(size_t(256) * 4097, 0) {}
  void Clear(int pixelBits) {
    bits_ = pixelBits;
    for (uint32_t at : added_) codes_[at] = 0;
    added_.clear();
    for (int pixel = 0; pixel < (1 << bits_); ++pixel) {
      runLength_[pixel] = 1;
      runPixel_[pixel] = uint8_t(pixel);
      longestRun_[pixel] = 1;
      runCodes_[size_t(pixel) * 4097 + 1] = uint16_t(pixel);
    }
  }
  int Find(int prefix, int pixel) const {
    int code = codes_[uint32_t(prefix) << bits_ | uint32_t(pixel)];
    return code != 0 ? code : -1;  // no string is code 0
  }
  void Add(int prefix, int pixel, int code) {
    uint32_t at = uint32_t(prefix) << bits_ | uint32_t(pixel);
    codes_[at] = uint16_t(code);
    added_.push_back(at);
    int length = runLength_[prefix];
    if (length != 0 && runPixel_[prefix] == pixel) {
      runLength_[code] = uint16_t(length + 1);
      runPixel_[code] = uint8_t(pixel);
      longestRun_[pixel] = uint16_t(length + 1);
      runCodes_[size_t(pixel) * 4097 + length + 1] = uint16_t(code);
    } else {
      runLength_[code] = 0;
    }
  }
  // How much longer the string `code` can grow by `pixel` as a run: how
  // many pixels it is where it is a run of `pixel`, and how long the
  // longest such run is; 0 and 0 where it is no run of it.
  int RunLength(int code, int pixel) const {
    return runLength_[code] != 0 && runPixel_[code] == pixel ? runLength_[code] : 0;
  }
  int LongestRun(int pixel) const { return longestRun_[pixel]; }
  int RunCode(int pixel, int length) const { return runCodes_[size_t(pixel) * 4097 + length]; }

 private:
  int bits_ = 8;
  std::vector<uint16_t> codes_;
  std::vector<uint32_t> added_;
  std::array<uint16_t, 4096> runLength_{};
  std::array<uint8_t, 4096> runPixel_{};
  std::array<uint16_t, 256> longestRun_{};
  std::vector<uint16_t> runCodes_;
};

// The LZW coder: the codes and widths giflib gives, but a full table is
// kept while it serves (a deferred clear), as GIF decoders allow.
class Lzw {
 public:
  void Pack(const uint8_t* pixels, size_t count, int codeBits, std::vector<uint8_t>& out) {
    const int bits0 = std::max(codeBits, 2);
    const int clear = 1 << bits0, end = clear + 1;
    const uint8_t mask = uint8_t((1 << bits0) - 1);
    out.push_back(uint8_t(bits0));
    CodeWriter codes(out);
    int next = end + 1, bits = bits0 + 1, limit = 1 << bits;
    auto put = [&](int code) {
      codes.Put(code, bits);
      if (next >= limit && bits < 12) limit = 1 << ++bits;
    };
    put(clear);
    Strings& strings = strings_;
    strings.Clear(bits0);
    int current = pixels[0] & mask;
    size_t start = 0;   // where the string being matched began
    uint32_t runs = 0;  // the pixels a code stands for, a running mean in 16ths
    for (size_t i = 1; i < count;) {
      int pixel = pixels[i] & mask;
      int length = strings.RunLength(current, pixel);
      if (length != 0 && strings.LongestRun(pixel) > length) {
        size_t most = size_t(strings.LongestRun(pixel) - length), n = 0;
        while (n < most && i + n < count && (pixels[i + n] & mask) == pixel) ++n;
        current = strings.RunCode(pixel, length + int(n));
        i += n;
        continue;
      }
      int code = strings.Find(current, pixel);
      if (code >= 0) {
        current = code;
        ++i;
        continue;
      }
      put(current);
      uint32_t run = uint32_t(std::min<size_t>(i - start, 1 << 20)) << 4;
      start = i;
      runs = next == end + 1 ? run : runs - runs / 16 + run / 16;
      if (next <= kLastCode) {
        strings.Add(current, pixel, next++);
      } else if ((count - i) * 16 > kRunsLeft * uint64_t(runs) || runs * uint32_t(bits0) < kShortRuns * 16) {
        // The table is full. It is cleared where what is left would take
        // many more codes (a new table learns what comes), or where its
        // strings have grown short; near the end, or while they are long,
        // it is kept.
        put(clear);
        next = end + 1, bits = bits0 + 1, limit = 1 << bits;
        strings.Clear(bits0);
      }
      current = pixel;
      ++i;
    }
    put(current);
    put(end);
    codes.Finish();
  }

 private:
  static constexpr int kLastCode = 4095;
  // When a full table is cleared: where more than this many mean strings'
  // pixels are left, or where the mean string is shorter than this many
  // pixels over the code size (measured on both effects' GIFs).
  static constexpr uint64_t kRunsLeft = 1000;
  static constexpr uint32_t kShortRuns = 12;
  Strings strings_;
};

// Eight pixels at a time: where the first of [i, count) that is not (or,
// `equal` false, that is) `value` lies.
size_t FirstNot(const uint8_t* pixels, size_t i, size_t count, uint8_t value, bool equal = true) {
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t ones = 0x0101010101010101u, pattern = ones * value;
    for (; i + 8 <= count; i += 8) {
      uint64_t word;
      std::memcpy(&word, pixels + i, 8);
      uint64_t differ = word ^ pattern;  // 0 in the bytes that are `value`
      uint64_t found = equal ? differ : (differ - ones) & ~differ & (ones << 7);
      if (found != 0) return i + size_t(std::countr_zero(found)) / 8;
    }
  }
  while (i < count && (pixels[i] == value) == equal) ++i;
  return i;
}

// The bits a pixel needs to hold entry `highest`.
int BitsFor(int highest) { return std::max(1, int(std::bit_width(unsigned(highest)))); }

// The kept pixels (transparent) in their own colour (`own`, transparent
// where the table has no entry for it) where a run of them is all one
// colour: the run then joins the pixels of that colour around it, where a
// run of several colours packs better transparent. All of them in their
// own colour where that needs fewer bits a pixel. Returns the bits a pixel
// then needs, or -1 where no pixel changed.
int KeptAsOwnColour(uint8_t* pixels, const uint8_t* own, size_t count, uint8_t transparent) {
  bool changed = false, severalLeft = false, allOwn = true;
  unsigned drawn = 0, owned = 0;  // every bit the pixels drawn, and the own colours left, set
  for (size_t i = 0; i < count;) {
    size_t j = FirstNot(pixels, i, count, transparent, false);
    for (; i < j; ++i) drawn |= pixels[i];
    if (i == count) break;
    j = FirstNot(pixels, i, count, transparent);
    uint8_t c = own[i];
    if (c != transparent && FirstNot(own, i, j, c) == j) {
      std::memset(pixels + i, c, j - i);
      drawn |= c;
      changed = true;
    } else {
      severalLeft = true;
      for (size_t k = i; k < j; ++k) {
        allOwn = allOwn && own[k] != transparent;
        owned |= own[k];
      }
    }
    i = j;
  }
  if (severalLeft && allOwn && BitsFor(int(drawn | owned)) < BitsFor(int(drawn | transparent))) {
    for (size_t i = 0; i < count; ++i) {
      if (pixels[i] == transparent) pixels[i] = own[i];
    }
    return BitsFor(int(drawn | owned));
  }
  if (!changed) return -1;
  return BitsFor(int(severalLeft ? drawn | transparent : drawn));
}

// Packs frames into their bytes: the timing, the descriptor (with a local
// table) and the compressed pixels.
class FramePacker {
 public:
  FramePacker(GifPacking packing, int width, int height, const std::vector<uint32_t>& global) : packing_(packing) {
    if (packing_ == GifPacking::Giflib) {
      gif_ = OpenGif(buffer_, width, height, global);
      buffer_.clear();
    }
  }
  ~FramePacker() {
    int error = 0;
    if (gif_ != nullptr) EGifCloseFile(gif_, &error);
  }
  FramePacker(const FramePacker&) = delete;
  FramePacker& operator=(const FramePacker&) = delete;

  std::vector<uint8_t> Pack(GifFrame& f) {
    std::vector<uint8_t> out;
    out.reserve(f.pixels.size() / 2 + 1024);
    PutTiming(f, out);
    if (packing_ == GifPacking::Giflib) {
      if (!f.own.empty()) KeptAsOwnColour(f.pixels.data(), f.own.data(), f.pixels.size(), uint8_t(f.transparent));
      PackByGiflib(f);
      out.insert(out.end(), buffer_.begin(), buffer_.end());
      buffer_.clear();
      return out;
    }
    out.push_back(kDescriptor);
    for (int word : {f.left, f.top, f.width, f.height}) PutWord(word, out);
    int tableBits = TableBits(f.table.size());
    out.push_back(f.table.empty() ? 0 : uint8_t(0x80 | (tableBits - 1)));
    if (!f.table.empty()) {
      size_t entries = size_t(1) << tableBits;
      for (size_t i = 0; i < entries; ++i) {
        uint32_t c = i < f.table.size() ? f.table[i] : 0;
        out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
      }
    }
    int bits = f.table.empty() ? f.codeBits : tableBits;
    size_t head = out.size();
    lzw_.Pack(f.pixels.data(), f.pixels.size(), bits, out);  // every kept pixel transparent
    if (f.own.empty()) return out;
    // And the kept pixels in their own colour where they can be: the smaller
    // is written.
    other_ = f.pixels;
    int otherBits = KeptAsOwnColour(other_.data(), f.own.data(), other_.size(), uint8_t(f.transparent));
    if (otherBits < 0) return out;  // the same pixels
    otherPacked_.clear();
    lzw_.Pack(other_.data(), other_.size(), f.table.empty() ? otherBits : tableBits, otherPacked_);
    if (otherPacked_.size() < out.size() - head) {
      out.resize(head);
      out.insert(out.end(), otherPacked_.begin(), otherPacked_.end());
    }
    return out;
  }

 private:
  void PackByGiflib(GifFrame& f) {
    ColorMapObject* map = f.table.empty() ? nullptr : MakeMap(f.table);
    // giflib keeps a copy of the last local table and, given none, drops the
    // pointer to it without freeing it; free it first.
    if (gif_->Image.ColorMap != nullptr) {
      GifFreeMapObject(gif_->Image.ColorMap);
      gif_->Image.ColorMap = nullptr;
    }
    int status = EGifPutImageDesc(gif_, f.left, f.top, f.width, f.height, false, map);
    if (map != nullptr) GifFreeMapObject(map);
    CheckGif(gif_, status, "image descriptor");
    for (int y = 0; y < f.height; ++y) {
      CheckGif(gif_, EGifPutLine(gif_, &f.pixels[size_t(y) * f.width], f.width), "pixels");
    }
  }
  GifPacking packing_;
  Lzw lzw_;
  std::vector<uint8_t> other_, otherPacked_;
  std::vector<uint8_t> buffer_;
  GifFileType* gif_ = nullptr;
};

}  // namespace

// Packers on helper threads, each with a coder (or a giflib writer) of its
// own, taking the frames in turn.
class GifEncoders {
 public:
  GifEncoders(GifPacking packing, int threads, int width, int height, const std::vector<uint32_t>& global,
              size_t waiting)
      : jobs_(waiting) {
    for (int i = 0; i < threads; ++i) {
      auto packer = std::make_shared<FramePacker>(packing, width, height, global);
      threads_.push_back(std::make_unique<HelperThread>([this, packer] { Work(*packer); }));
    }
  }
  ~GifEncoders() { jobs_.Abort(); }  // then the threads end, and are waited for

  std::future<std::vector<uint8_t>> Pack(GifFrame frame) {
    Job job{std::move(frame), {}};
    std::future<std::vector<uint8_t>> packed = job.done.get_future();
    if (!jobs_.Push(std::move(job))) throw std::logic_error("GIF frame after the packers stopped");
    return packed;
  }

 private:
  struct Job {
    GifFrame frame;
    std::promise<std::vector<uint8_t>> done;
  };
  void Work(FramePacker& packer) {
    while (std::optional<Job> job = jobs_.Pop()) {
      try {
        job->done.set_value(packer.Pack(job->frame));
      } catch (...) {
        job->done.set_exception(std::current_exception());
      }
    }
  }
  Channel<Job> jobs_;
  std::vector<std::unique_ptr<HelperThread>> threads_;
};

int GifTableSize(int entries) {
  int size = 2;
  while (size < entries) size *= 2;
  return size;
}

GifWriter::GifWriter(OutputFile& out, int width, int height, const std::vector<uint32_t>& global, int threads,
                     GifPacking packing)
    : out_(out), width_(width), height_(height), inFlight_(2 * size_t(std::max(threads, 1)) + 2) {
  // Each colour once: a table that holds one twice leaves entries free to
  // be transparent and its pixels fewer bits.
  for (uint32_t colour : global) {
    if (globalTable_.size() < 256 &&
        std::find(globalTable_.begin(), globalTable_.end(), colour) == globalTable_.end()) {
      globalTable_.push_back(colour);
    }
  }
  if (globalTable_.empty()) globalTable_.push_back(0);
  distinct_ = globalTable_.size();
  globalBits_ = TableBits(distinct_);
  globalTable_.resize(size_t(1) << globalBits_, 0);
  gif_ = OpenGif(buffer_, width_, height_, globalTable_);
  // Play for ever, as shared animations do.
  static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoop[] = {1, 0, 0};
  Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE), "loop extension");
  Check(EGifPutExtensionBlock(gif_, sizeof kNetscape, kNetscape), "loop extension");
  Check(EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop), "loop extension");
  Check(EGifPutExtensionTrailer(gif_), "loop extension");
  Drain();
  encoders_ = std::make_unique<GifEncoders>(packing, std::max(threads, 1), width_, height_, globalTable_,
                                            inFlight_ + 2);
}

GifWriter::~GifWriter() {
  if (gif_ != nullptr) {
    int error = 0;
    EGifCloseFile(gif_, &error);
  }
}

void GifWriter::Check(int status, const char* what) { CheckGif(gif_, status, what); }

void GifWriter::Drain() {
  if (buffer_.empty()) return;
  out_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void GifWriter::AddFrame(const RecordedImage& given, int centiseconds) {
  // A pixel beyond its table is black.
  if (given.table.size() < 256) {
    padded_.width = given.width, padded_.height = given.height;
    padded_.pixels = given.pixels;
    padded_.table = given.table;
    padded_.table.resize(256, 0);
  }
  const RecordedImage& frame = given.table.size() < 256 ? padded_ : given;
  auto [now, was] = Compared(frame);
  Colours used{};
  long changed = 0;
  Box box = first_ ? WholeBox(*now, used) : ChangedBox(*now, *was, used, changed);
  if (box.Empty()) {
    pending_.delay += centiseconds;  // nothing changed: show the last one longer
    return;
  }
  Flush();
  bool whole = first_;
  first_ = false;
  uint8_t remap[256] = {};
  long area = long(box.x1 - box.x0 + 1) * (box.y1 - box.y0 + 1);
  // Pixels that keep their colour become transparent, so that what is
  // stored is only what changed; it packs far better.
  bool keep = !whole && changed < area;
  int transparent = ChoosePalette(now->table, used, keep, remap);
  if (keep && transparent < 0) {
    // No entry is left to be transparent: the kept pixels are stored too.
    for (int y = box.y0; y <= box.y1; ++y) {
      const uint8_t* row = &now->pixels[size_t(y) * now->width];
      for (int x = box.x0; x <= box.x1; ++x) used[row[x]] = true;
    }
    ChoosePalette(now->table, used, false, remap);
  }
  Store(*now, box, whole, remap, transparent);
  pending_.delay = centiseconds;
  shown_ = frame;
}

// The frame and what is shown, in pixels that correspond one to one: as
// they come, or both scaled to the writer's size where their sizes differ
// or the frame is larger than the writer (scaled down, some of its pixels
// are never seen).
std::pair<const RecordedImage*, const RecordedImage*> GifWriter::Compared(const RecordedImage& frame) {
  bool fits = frame.width <= width_ && frame.height <= height_;
  if (fits && (first_ || (frame.width == shown_.width && frame.height == shown_.height))) return {&frame, &shown_};
  ScaleImage(frame, width_, height_, scaledFrame_);
  if (!first_) ScaleImage(shown_, width_, height_, scaledShown_);
  return {&scaledFrame_, &scaledShown_};
}

const GifWriter::Scaling& GifWriter::ScalingFrom(int width, int height) {
  auto [it, fresh] = scalings_.try_emplace({width, height});
  Scaling& s = it->second;
  if (!fresh) return s;
  auto map = [](int from, int to, std::vector<int>& source, std::vector<int>& first) {
    source.resize(to);
    for (int i = 0; i < to; ++i) source[i] = int(int64_t(i) * from / to);  // as ScaleImage maps them
    first.assign(from, -1);
    for (int i = to - 1; i >= 0; --i) first[source[i]] = i;
  };
  map(width, width_, s.column, s.firstOfColumn);
  map(height, height_, s.row, s.firstOfRow);
  return s;
}

GifWriter::Box GifWriter::WholeBox(const RecordedImage& frame, Colours& used) {
  for (uint8_t p : frame.pixels) used[p] = true;
  return Box{0, 0, frame.width - 1, frame.height - 1};
}

// Whether every entry of `table` holds a colour of its own, so that a pixel
// changes its colour exactly where it changes its index.
bool GifWriter::DistinctColours(const std::vector<uint32_t>& table) {
  if (table == checkedTable_) return checkedDistinct_;
  checkedTable_ = table;
  std::vector<uint32_t> sorted = table;
  std::sort(sorted.begin(), sorted.end());
  checkedDistinct_ = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
  return checkedDistinct_;
}

// What is on the screen is always the shown frame's pixels through its
// table: every pixel that would look different was drawn. The box is around
// every pixel whose colour differs from what is shown; marks_ says which
// those pixels are (in the rows rowMarked_ names), `used` the entries they
// use and `changed` how many they are.
GifWriter::Box GifWriter::ChangedBox(const RecordedImage& frame, const RecordedImage& shown, Colours& used,
                                     long& changed) {
  const int width = frame.width;
  const uint32_t* table = frame.table.data();
  const uint32_t* before = shown.table.data();
  bool sameTable = frame.table == shown.table;
  bool byIndex = sameTable && DistinctColours(frame.table);
  Box box{width, frame.height, -1, -1};
  marks_.resize(frame.pixels.size());
  rowMarked_.assign(frame.height, 0);
  for (int y = 0; y < frame.height; ++y) {
    size_t row = size_t(y) * width;
    const uint8_t* now = &frame.pixels[row];
    const uint8_t* was = &shown.pixels[row];
    if (sameTable && std::memcmp(now, was, width) == 0) continue;
    uint8_t* mark = &marks_[row];
    if (byIndex) {
      for (int x = 0; x < width; ++x) mark[x] = now[x] != was[x];
    } else {
      for (int x = 0; x < width; ++x) mark[x] = table[now[x]] != before[was[x]];
    }
    const void* firstMark = std::memchr(mark, 1, width);
    if (firstMark == nullptr) continue;
    int first = int(static_cast<const uint8_t*>(firstMark) - mark), last = width - 1;
    while (!mark[last]) --last;
    for (int x = first; x <= last; ++x) {
      if (!mark[x]) continue;
      used[now[x]] = true;
      ++changed;
    }
    rowMarked_[y] = 1;
    box.x0 = std::min(box.x0, first);
    box.x1 = std::max(box.x1, last);
    box.y0 = std::min(box.y0, y);
    box.y1 = y;
  }
  return box;
}

// Where each entry of the frame's table is in the global table as written,
// or -1; kept for the last table looked up, as tables change seldom.
const std::array<int, 256>& GifWriter::GlobalEntries(const std::vector<uint32_t>& table) {
  if (table == entriesOf_ && !entriesOf_.empty()) return entries_;
  entriesOf_ = table;
  entries_.fill(-1);
  for (size_t i = 0; i < table.size() && i < 256; ++i) {
    auto it = std::find(globalTable_.begin(), globalTable_.begin() + long(distinct_), table[i]);
    if (it != globalTable_.begin() + long(distinct_)) entries_[i] = int(it - globalTable_.begin());
  }
  return entries_;
}

// The colours the pending frame is drawn in, and `remap` from the frame's
// entries that `used` names to the entries stored: the global table where it
// holds every colour, else a table of the frame's own of just those colours,
// each once. The code size is the fewest bits that hold every entry stored,
// and the transparent entry (where `keep`) is the first that none is; own_
// is where a kept pixel's colour is stored in these bits (else transparent).
// Returns the transparent entry, or -1 (also where `keep` finds none left).
int GifWriter::ChoosePalette(const std::vector<uint32_t>& table, const Colours& used, bool keep, uint8_t* remap) {
  GifFrame& p = pending_;
  p.table.clear();
  const std::array<int, 256>& global = GlobalEntries(table);
  Colours inGlobal{};
  int highest = 0;
  bool all = true;
  for (int i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    if (global[i] < 0) {
      all = false;
      break;
    }
    remap[i] = uint8_t(global[i]);
    inGlobal[global[i]] = true;
    highest = std::max(highest, global[i]);
  }
  if (all) {
    int transparent = -1;
    if (keep) {
      for (int i = 0; i < (1 << globalBits_) && transparent < 0; ++i) {
        if (!inGlobal[i]) transparent = i;
      }
    }
    if (!keep || transparent >= 0) {
      p.codeBits = TableBits(size_t(std::max(highest, transparent)) + 1);
      for (int i = 0; i < 256; ++i) own_[i] = global[i] >= 0 && global[i] < (1 << p.codeBits) ? global[i] : transparent;
      return transparent;
    }
  }
  for (int i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    auto it = std::find(p.table.begin(), p.table.end(), table[i]);
    remap[i] = uint8_t(it - p.table.begin());
    if (it == p.table.end()) p.table.push_back(table[i]);
  }
  int transparent = -1;
  if (keep) {
    if (p.table.size() == 256) return -1;
    transparent = int(p.table.size());
    p.table.push_back(0);
  }
  p.codeBits = TableBits(p.table.size());
  for (int i = 0; i < 256; ++i) {
    own_[i] = transparent;
    if (size_t(i) >= table.size()) continue;
    auto it = std::find(p.table.begin(), p.table.end() - keep, table[i]);
    if (it != p.table.end() - keep) own_[i] = int(it - p.table.begin());
  }
  return transparent;
}

// The box's pixels, at the writer's size, become the pending frame: the
// changed ones renumbered by `remap`, the others `transparent` (kept as
// they are where there is no such entry).
void GifWriter::Store(const RecordedImage& frame, const Box& box, bool whole, const uint8_t* remap, int transparent) {
  const Scaling& s = ScalingFrom(frame.width, frame.height);
  auto last = [](const std::vector<int>& first, int i, int end) {
    return i + 1 < int(first.size()) ? first[i + 1] - 1 : end - 1;
  };
  GifFrame& p = pending_;
  p.left = s.firstOfColumn[box.x0];
  p.top = s.firstOfRow[box.y0];
  p.width = last(s.firstOfColumn, box.x1, width_) - p.left + 1;
  p.height = last(s.firstOfRow, box.y1, height_) - p.top + 1;
  p.transparent = transparent;
  p.pixels.resize(size_t(p.width) * p.height);
  uint8_t kept[256], own[256];
  for (int i = 0; i < 256; ++i) {
    kept[i] = transparent >= 0 ? uint8_t(transparent) : remap[i];
    own[i] = transparent >= 0 ? uint8_t(own_[i]) : remap[i];
  }
  // Where a kept pixel's own colour is in the table, the coder may store it
  // in place of the transparent entry, where that makes a longer string.
  p.own.resize(transparent >= 0 ? p.pixels.size() : 0);
  const int* column = &s.column[p.left];
  int previous = -1;
  for (int y = 0; y < p.height; ++y) {
    uint8_t* dst = &p.pixels[size_t(y) * p.width];
    int from = s.row[p.top + y];
    uint8_t* alt = transparent >= 0 ? &p.own[size_t(y) * p.width] : nullptr;
    if (from == previous) {
      std::memcpy(dst, dst - p.width, p.width);  // a repeated row
      if (alt != nullptr) std::memcpy(alt, alt - p.width, p.width);
      continue;
    }
    previous = from;
    const uint8_t* src = &frame.pixels[size_t(from) * frame.width];
    if (whole) {
      for (int x = 0; x < p.width; ++x) dst[x] = remap[src[column[x]]];
    } else if (!rowMarked_[from]) {
      for (int x = 0; x < p.width; ++x) dst[x] = kept[src[column[x]]];
      if (alt != nullptr) {
        for (int x = 0; x < p.width; ++x) alt[x] = own[src[column[x]]];
      }
    } else {
      // Only a frame stored in part has its changed pixels marked.
      const uint8_t* mark = &marks_[size_t(from) * frame.width];
      for (int x = 0; x < p.width; ++x) {
        int c = column[x];
        dst[x] = mark[c] ? remap[src[c]] : kept[src[c]];
      }
      if (alt != nullptr) {
        for (int x = 0; x < p.width; ++x) {
          int c = column[x];
          alt[x] = mark[c] ? remap[src[c]] : own[src[c]];
        }
      }
    }
  }
  pendingValid_ = true;
}

void GifWriter::Flush() {
  if (!pendingValid_) return;
  packed_.push_back(encoders_->Pack(std::exchange(pending_, GifFrame{})));
  pendingValid_ = false;
  ++written_;
  WriteDone(inFlight_);
}

// Writes the packed frames at the front that are done, and waits for more
// of them until no more than `waiting` are left.
void GifWriter::WriteDone(size_t waiting) {
  using namespace std::chrono_literals;
  while (!packed_.empty() && (packed_.size() > waiting || packed_.front().wait_for(0s) == std::future_status::ready)) {
    std::vector<uint8_t> bytes = packed_.front().get();
    packed_.pop_front();
    out_.Write(bytes.data(), bytes.size());
  }
}

void GifWriter::Finish() {
  Flush();
  WriteDone(0);
  int error = 0;
  int status = EGifCloseFile(gif_, &error);
  gif_ = nullptr;
  if (status != GIF_OK) throw FileError(std::string("cannot finish the GIF: ") + GifErrorString(error));
  Drain();
}

}  // namespace yex
