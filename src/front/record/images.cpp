#include "front/record/detail/images.h"

#include <array>
#include <csetjmp>
#include <cstring>
#include <map>
#include <png.h>
#include <stdexcept>

#include "render/present.h"

namespace yex {

// The table has 256 entries even while blanked, so the indices stay valid and EncodePng stores
// such an image at 8 bits a pixel.
void GraphicsTable(const FrameView& frame, std::vector<uint32_t>& table) {
  table.resize(256);
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = frame.palette + 3 * i;
    table[i] = frame.blanked ? 0 : uint32_t(Level8(c[0])) << 16 | uint32_t(Level8(c[1])) << 8 | Level8(c[2]);
  }
}

void GraphicsImage(const FrameView& frame, RecordedImage& out) {
  out.width = 320;
  out.height = 200;
  out.pixels.assign(frame.pixels, frame.pixels + kFrameBytes);
  GraphicsTable(frame, out.table);
}

void TextImage(const TextPicture& text, RecordedImage& out) {
  out.width = text.width;
  out.height = text.height;
  out.pixels.resize(text.argb.size());
  out.table.clear();
  std::map<uint32_t, uint8_t> index;
  for (size_t i = 0; i < text.argb.size(); ++i) {
    // Dropping the top byte lets colours that differ only there share one entry.
    uint32_t rgb = text.argb[i] & 0xFFFFFF;
    auto it = index.find(rgb);
    if (it == index.end()) {
      // Checked before the size is narrowed to a byte: a 257th colour would otherwise wrap to
      // index 0.
      if (out.table.size() == 256) throw std::logic_error("text screen with more than 256 colours");
      it = index.emplace(rgb, uint8_t(out.table.size())).first;
      out.table.push_back(rgb);
    }
    out.pixels[i] = it->second;
  }
}

// `out` must be another image than `in`, whose size is still read after `out` has been given its
// own.
void ScaleImage(const RecordedImage& in, int width, int height, RecordedImage& out) {
  out.width = width;
  out.height = height;
  out.table = in.table;
  out.pixels.resize(size_t(width) * height);
  std::vector<int> column(width);
  // Rounds down, so the result stays below in.width: from 320 to 640, x = 639 gives 319. The
  // product is 64-bit so that it cannot overflow.
  for (int x = 0; x < width; ++x) column[x] = int(int64_t(x) * in.width / width);
  int previous = -1;
  for (int y = 0; y < height; ++y) {
    int from = int(int64_t(y) * in.height / height);
    uint8_t* dst = &out.pixels[size_t(y) * width];
    // Source rows never go backwards, so equal ones are adjacent; starting from -1 keeps the first
    // row from copying what lies before the buffer.
    if (from == previous) {
      std::memcpy(dst, dst - width, width);  // a repeated row
      continue;
    }
    previous = from;
    const uint8_t* src = &in.pixels[size_t(from) * in.width];
    for (int x = 0; x < width; ++x) dst[x] = src[column[x]];
  }
}

void ToRgb24(const RecordedImage& image, std::vector<uint8_t>& rgb) { ToRgb24(image, image.width, image.height, rgb); }

namespace {

// One row of `width` source pixels, each `n` wide, as packed RGB: each
// pixel's n copies are one entry of `wide`, written as one store of the
// entry's whole word, which the next pixel's store overlaps where the word
// is longer than its bytes; the row's last pixel writes its bytes alone.
template <typename Word, int n>
void WidenRow(const uint8_t* source, int width, const Word* wide, uint8_t* out) {
  constexpr int bytes = 3 * n;
  static_assert(sizeof(Word) >= bytes);
  for (int x = 0; x + 1 < width; ++x, out += bytes) std::memcpy(out, &wide[source[x]], sizeof(Word));
  if (width > 0) std::memcpy(out, &wide[source[width - 1]], bytes);
}

// Each entry's n pixels in memory order (R, G, B, R, G, B, ...) in a word.
template <typename Word, int n>
std::array<Word, 256> WideTable(const std::vector<uint32_t>& table) {
  std::array<Word, 256> wide{};
  for (size_t i = 0; i < table.size() && i < 256; ++i) {
    uint8_t bytes[sizeof(Word)] = {};
    for (int k = 0; k < n; ++k) {
      bytes[3 * k] = uint8_t(table[i] >> 16);
      bytes[3 * k + 1] = uint8_t(table[i] >> 8);
      bytes[3 * k + 2] = uint8_t(table[i]);
    }
    std::memcpy(&wide[i], bytes, sizeof(Word));
  }
  return wide;
}

template <typename Word, int n>
void WidenRows(const RecordedImage& image, int rowCopies, uint8_t* out) {
  const std::array<Word, 256> wide = WideTable<Word, n>(image.table);
  const size_t row = size_t(image.width) * 3 * n;
  for (int y = 0; y < image.height; ++y) {
    WidenRow<Word, n>(&image.pixels[size_t(y) * image.width], image.width, wide.data(), out);
    for (int c = 1; c < rowCopies; ++c) std::memcpy(out + c * row, out, row);
    out += rowCopies * row;
  }
}

}  // namespace

void ToRgb24(const RecordedImage& image, int width, int height, std::vector<uint8_t>& rgb) {
  rgb.resize(size_t(width) * height * 3);
  // Whole multiples of the image's size, as every recording asks: each
  // pixel widened through a table, each row repeated.
  if (image.width > 0 && image.height > 0 && width % image.width == 0 && height % image.height == 0) {
    const int across = width / image.width, down = height / image.height;
    if (across == 1) return WidenRows<uint32_t, 1>(image, down, rgb.data());
    if (across == 2) return WidenRows<uint64_t, 2>(image, down, rgb.data());
  }
  RecordedImage scaled;
  ScaleImage(image, width, height, scaled);
  uint8_t* p = rgb.data();
  for (uint8_t i : scaled.pixels) {
    uint32_t c = scaled.table[i];
    *p++ = uint8_t(c >> 16);
    *p++ = uint8_t(c >> 8);
    *p++ = uint8_t(c);
  }
}

namespace {

void AppendData(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// Given because libpng would replace a null flush with its own, which takes the io pointer for a
// FILE.
void NoFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> EncodePng(const RecordedImage& image, bool aspect43, int level) {
  std::vector<uint8_t> data;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) throw std::runtime_error("out of memory for a PNG");
  png_infop info = png_create_info_struct(png);
  // With no error handler supplied, libpng jumps back here when a later call fails, so this branch
  // frees both structs for all of them.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot encode a PNG");
  }
  png_set_write_fn(png, &data, AppendData, NoFlush);
  int entries = int(image.table.size());
  // The smallest depth that holds every index: 16 entries take 4 bits, 17 take 8.
  int depth = entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
  png_set_IHDR(png, info, image.width, image.height, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < entries; ++i) {
    palette[i].red = png_byte(image.table[i] >> 16);
    palette[i].green = png_byte(image.table[i] >> 8);
    palette[i].blue = png_byte(image.table[i]);
  }
  png_set_PLTE(png, info, palette, entries);
  // Pixels per unit: six across for every five down makes a pixel 5 wide by
  // 6 high, so 320x200 shows as 4:3.
  if (aspect43) png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
  // Indexed pictures pack best unfiltered.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, level);
  png_write_info(png, info);
  // Rows are passed at one byte a pixel; libpng squeezes them to the smaller depth.
  if (depth < 8) png_set_packing(png);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(&image.pixels[size_t(y) * image.width]));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return data;
}

}  // namespace yex
