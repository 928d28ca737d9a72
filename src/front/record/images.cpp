#include "front/record/detail/images.h"

#include <csetjmp>
#include <cstring>
#include <map>
#include <png.h>
#include <stdexcept>

#include "render/present.h"

namespace yex {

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
    uint32_t rgb = text.argb[i] & 0xFFFFFF;
    auto it = index.find(rgb);
    if (it == index.end()) {
      if (out.table.size() == 256) throw std::logic_error("text screen with more than 256 colours");
      it = index.emplace(rgb, uint8_t(out.table.size())).first;
      out.table.push_back(rgb);
    }
    out.pixels[i] = it->second;
  }
}

void ScaleImage(const RecordedImage& in, int width, int height, RecordedImage& out) {
  out.width = width;
  out.height = height;
  out.table = in.table;
  out.pixels.resize(size_t(width) * height);
  std::vector<int> column(width);
  for (int x = 0; x < width; ++x) column[x] = int(int64_t(x) * in.width / width);
  int previous = -1;
  for (int y = 0; y < height; ++y) {
    int from = int(int64_t(y) * in.height / height);
    uint8_t* dst = &out.pixels[size_t(y) * width];
    if (from == previous) {
      std::memcpy(dst, dst - width, width);  // a repeated row
      continue;
    }
    previous = from;
    const uint8_t* src = &in.pixels[size_t(from) * in.width];
    for (int x = 0; x < width; ++x) dst[x] = src[column[x]];
  }
}

void ToRgb24(const RecordedImage& image, std::vector<uint8_t>& rgb) {
  rgb.resize(image.pixels.size() * 3);
  uint8_t* p = rgb.data();
  for (uint8_t i : image.pixels) {
    uint32_t c = image.table[i];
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

void NoFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> EncodePng(const RecordedImage& image, bool aspect43, int level) {
  std::vector<uint8_t> data;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) throw std::runtime_error("out of memory for a PNG");
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot encode a PNG");
  }
  png_set_write_fn(png, &data, AppendData, NoFlush);
  int entries = int(image.table.size());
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
  if (depth < 8) png_set_packing(png);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(&image.pixels[size_t(y) * image.width]));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return data;
}

}  // namespace yex
