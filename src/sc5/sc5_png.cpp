/*
 * Converts between PNG files in memory, plain images and the SC5 layout, with libpng doing the PNG
 * work. Both decoders go through DecodeChecked, which tests signature and size, runs Decode over
 * one DecodeState and turns a failure into an Sc5Error; the result is then copied out into
 * vectors. Sc5FromImage packs an indexed image into the SC5 bytes and ImageFromSc5 unpacks them.
 * The two encoders share Encode. libpng's errors leave by longjmp, so Decode and Encode return a
 * result, and their callers throw.
 */
#include "sc5/sc5_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "sc5/quantize.h"
#include "sc5/sc5_file.h"

namespace yex {

namespace {

// Everything libpng touches between setjmp and a longjmp lives here, in
// plain memory, so that an error in the middle of a garbled file unwinds
// nothing that has a destructor.
struct DecodeState {
  const uint8_t* data;
  size_t size;
  // Never past size, so size - pos cannot wrap around.
  size_t pos;
  char message[160];
  png_uint_32 width, height;
  int bitDepth, colorType, interlace;
  int paletteSize;
  png_color palette[256];
  int maxRows;       // the shapes accepted: 256 wide, or 320 too,
  bool screenWidth;  // and 1 to maxRows rows high
  bool rgba;         // any colour type, as 8-bit RGBA; else indices
  // Room for the largest shape as RGBA. Rows are packed without gaps, so row y starts at y x width
  // x bytes a pixel.
  uint8_t pixels[kScreenWidth * kSc5Rows * 4];
  png_bytep rows[kSc5Rows];
};

#ifndef PNG_IO_STATE_SUPPORTED
#error "the reader needs libpng's I/O state to check each chunk's length"
#endif

constexpr const char* kEndsEarly = "the file ends in the middle of the image";

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* st = static_cast<DecodeState*>(png_get_io_ptr(png));
  // png_error does not return: it goes through OnError back to the setjmp in Decode.
  if (n > st->size - st->pos) png_error(png, kEndsEarly);
  std::memcpy(out, st->data + st->pos, n);
  st->pos += n;
  // libpng allocates and clears a text chunk's buffer at the length its
  // header declares, before reading a byte of it: 162 bytes declaring a
  // 1.6 GB chunk took 1.6 GB. A chunk longer than what is left of the file
  // could only end in that error once its data is read, so it ends there at
  // once. Lengths past 2^31 are left to libpng, which refuses them in its
  // own words.
  if ((png_get_io_state(png) & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_HDR && n == 8) {
    png_uint_32 length = png_get_uint_32(out);
    // The 4 is the chunk's checksum after its data: with 100 bytes left, a length of 96 still
    // passes and 97 does not.
    if (length <= PNG_UINT_31_MAX && size_t(length) + 4 > st->size - st->pos) png_error(png, kEndsEarly);
  }
}

void OnError(png_structp png, png_const_charp message) {
  auto* st = static_cast<DecodeState*>(png_get_error_ptr(png));
  std::snprintf(st->message, sizeof st->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings are dropped; without a handler libpng would print them to stderr.
void OnWarning(png_structp, png_const_charp) {}

// Broken means no image could be read and message says why; WrongKind means the colour type or
// size was refused, and the state holds both for DecodeChecked's message.
enum class Outcome { Ok, Broken, WrongKind };

// Every colour type as 8 bits of red, green, blue and alpha. Sixteen-bit
// components are scaled (not cut) to 8 bits; no gamma is applied, so the
// values are the file's own.
// A libpng built without these transformations (the web page's, which has
// no --quantize) reads indexed pictures only.
void ExpandToRgba(png_structp png, png_infop info, int colorType) {
#if !defined(PNG_READ_EXPAND_SUPPORTED) || !defined(PNG_READ_SCALE_16_TO_8_SUPPORTED) || \
    !defined(PNG_READ_GRAY_TO_RGB_SUPPORTED) || !defined(PNG_READ_FILLER_SUPPORTED)
  (void)info;
  (void)colorType;
  png_error(png, "this build reads only palette-based PNGs");
#else
  png_set_expand(png);
  png_set_scale_16(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  // Opaque alpha is added only where neither the file's type nor a tRNS chunk supplies one.
  // Without it an RGB row would have 3 bytes a pixel and Decode's row size check would refuse it.
  if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
#endif
}

// The colour type and size are ones the caller takes.
bool FitsShape(const DecodeState* st) {
  bool widthFits = st->width == kSc5Width || (st->screenWidth && st->width == kScreenWidth);
  return (st->rgba || st->colorType == PNG_COLOR_TYPE_PALETTE) && widthFits && st->height >= 1 &&
         st->height <= png_uint_32(st->maxRows);
}

// Plain C-style on purpose: see DecodeState.
Outcome Decode(DecodeState* st) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, st, OnError, OnWarning);
  if (png == nullptr) {
    std::snprintf(st->message, sizeof st->message, "out of memory");
    return Outcome::Broken;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(st->message, sizeof st->message, "out of memory");
    return Outcome::Broken;
  }
  // Any libpng error below comes back here as a second return from setjmp. png and info keep their
  // values until they are freed, so they are still defined then and both can be destroyed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Outcome::Broken;
  }
  png_set_read_fn(png, st, ReadBytes);
  png_read_info(png, info);
  png_get_IHDR(png, info, &st->width, &st->height, &st->bitDepth, &st->colorType, &st->interlace, nullptr, nullptr);
  // Must stay ahead of the row pointers: the buffers have a fixed size and the dimensions come
  // from the file.
  if (!FitsShape(st)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Outcome::WrongKind;
  }
  png_colorp palette = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &palette, &count) == 0) count = 0;
  st->paletteSize = count;
  // The palette libpng returns belongs to info and goes with it, so it is copied; PLTE holds at
  // most 256 entries, the size of the array.
  if (count > 0) std::memcpy(st->palette, palette, sizeof(png_color) * size_t(count));
  size_t pixelBytes = 1;
  if (st->rgba) {
    ExpandToRgba(png, info, st->colorType);
    pixelBytes = 4;
  } else if (st->bitDepth < 8) {
    // Gives each index its own byte, unscaled: at 4 bits, 3Ah becomes 3 and 10.
    png_set_packing(png);
  }
  // Has png_read_image make all passes of an interlaced file; like the transformations above, it
  // must precede png_read_update_info.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The row pointers are spaced by this width; a longer row from libpng would run into the next
  // and, at the end, past the buffer.
  if (png_get_rowbytes(png, info) != st->width * pixelBytes) png_error(png, "unexpected row size");
  for (png_uint_32 y = 0; y < st->height; ++y) st->rows[y] = st->pixels + y * st->width * pixelBytes;
  png_read_image(png, st->rows);
  // Reads on to the closing chunk, so a file cut off after its pixels is refused too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return Outcome::Ok;
}

// Palette types have no name here, as both callers deal with them first. A type that
// SizeFromHeader took straight from the file may be any byte, hence the default.
const char* ColourTypeName(int type) {
  switch (type) {
    case PNG_COLOR_TYPE_GRAY: return "greyscale";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "greyscale with alpha";
    case PNG_COLOR_TYPE_RGB: return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA: return "RGBA";
    default: return "an unknown colour type";
  }
}

// Formatted in one go: MinGW's GCC 12 sees a false overlap in the chain of
// string additions (-Wrestrict).
std::string RgbText(const Rgb8& c) {
  char text[16];
  std::snprintf(text, sizeof text, "(%u,%u,%u)", unsigned(c[0]), unsigned(c[1]), unsigned(c[2]));
  return text;
}

struct WriteState {
  std::vector<uint8_t>* out;
  char message[160];
};

void WriteBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* st = static_cast<WriteState*>(png_get_io_ptr(png));
  st->out->insert(st->out->end(), data, data + n);
}

// There is nothing to flush in memory, yet a function is needed: given null, libpng would use its
// own, which takes the I/O pointer for a FILE.
void FlushNothing(png_structp) {}

void OnWriteError(png_structp png, png_const_charp message) {
  auto* st = static_cast<WriteState*>(png_get_error_ptr(png));
  std::snprintf(st->message, sizeof st->message, "%s", message);
  png_longjmp(png, 1);
}

// rows: height pointers into caller's memory; palette may be null for RGB.
bool Encode(WriteState* st, int width, int height, int colorType, int bitDepth, png_bytep* rows,
            const png_color* palette, int paletteSize) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, st, OnWriteError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // After an error, out may hold part of a file; the callers throw and drop it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, st, WriteBytes, FlushNothing);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr) png_set_PLTE(png, info, palette, paletteSize);
  png_write_info(png, info);
  // Rows come with one index a byte; libpng packs them on writing, so at 4 bits 3 and 10 become
  // 3Ah.
  if (bitDepth < 8) png_set_packing(png);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// Adding 3, just under half of 7, rounds to the nearest: level 4 gives 1023 / 7 = 146.
uint8_t ComponentFromLevel3(int level) { return uint8_t((level * 255 + 3) / 7); }

// Rounds likewise: 100 gives 827 / 255 = 3. Components made by ComponentFromLevel3 return their
// own level, which the exactness test in Sc5FromImage relies on.
int NearestLevel3(uint8_t component) { return (component * 7 + 127) / 255; }

IndexedImage DecodePicturePng(const std::vector<uint8_t>& bytes, const std::string& name) {
  return DecodeIndexedPng(bytes, name, kSc5Rows, false);
}

namespace {

// Each byte is widened first, as shifting a promoted int by 24 could reach its sign bit.
uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The size the IHDR chunk declares, read before libpng sees it: libpng
// refuses a width or height past its own limits (a million) or of 0 as
// "Invalid IHDR data", where a size that does not fit is to be told as
// what it is. False when the size is not one the state takes.
bool SizeFromHeader(const std::vector<uint8_t>& bytes, DecodeState* st) {
  // The 33 bytes are the signature (8), the chunk's length and type (8), its data (13) and the
  // checksum (4). A start that is not such a chunk is let through, so that libpng reports what is
  // wrong.
  if (bytes.size() < 33 || BigEndian32(&bytes[8]) != 13 || std::memcmp(&bytes[12], "IHDR", 4) != 0) return true;
  st->width = BigEndian32(&bytes[16]);
  st->height = BigEndian32(&bytes[20]);
  st->colorType = bytes[25];
  return FitsShape(st);
}

// Decodes into the state, or throws saying what is wrong with the file.
std::unique_ptr<DecodeState> DecodeChecked(const std::vector<uint8_t>& bytes, const std::string& who, int maxRows,
                                           bool screenWidth, bool rgba) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    throw Sc5Error(who + " is not a PNG file");
  }
  auto st = std::make_unique<DecodeState>();
  st->data = bytes.data();
  st->size = bytes.size();
  st->pos = 0;
  st->message[0] = 0;
  // Cut to the rows the state has room for, whatever the caller asks.
  st->maxRows = maxRows < kSc5Rows ? maxRows : kSc5Rows;
  st->screenWidth = screenWidth;
  st->rgba = rgba;
  Outcome outcome = SizeFromHeader(bytes, st.get()) ? Decode(st.get()) : Outcome::WrongKind;
  if (outcome == Outcome::Broken) throw Sc5Error(who + " is a broken PNG file: " + st->message);
  if (outcome == Outcome::WrongKind) {
    // The colour type is named before the size, so a truecolour file of the wrong size is told of
    // its type first. With rgba every type is taken, which leaves only the size to blame.
    if (st->colorType != PNG_COLOR_TYPE_PALETTE && !rgba) {
      throw Sc5Error(who + " is " + ColourTypeName(st->colorType) +
                     ", not palette-based: save it as an indexed PNG with at most 16 colours "
                     "(index 0 the background the wave-lines paint, 1 the black they stop at)" +
                     kQuantizeHint);
    }
    throw Sc5Error(who + " is " + std::to_string(st->width) + "x" + std::to_string(st->height) +
                   " pixels; a picture is " + (screenWidth ? "256 or 320" : "256") + " wide and 1 to " +
                   std::to_string(st->maxRows) + " rows high");
  }
  return st;
}

}  // namespace

IndexedImage DecodeIndexedPng(const std::vector<uint8_t>& bytes, const std::string& name, int maxRows,
                              bool screenWidth) {
  std::unique_ptr<DecodeState> st = DecodeChecked(bytes, "'" + name + "'", maxRows, screenWidth, false);
  IndexedImage image;
  image.width = int(st->width);
  image.height = int(st->height);
  image.pixels.assign(st->pixels, st->pixels + st->width * st->height);
  for (int i = 0; i < st->paletteSize; ++i) {
    image.palette.push_back({st->palette[i].red, st->palette[i].green, st->palette[i].blue});
  }
  return image;
}

RgbaImage DecodeRgbaPng(const std::vector<uint8_t>& bytes, const std::string& name, int maxRows, bool screenWidth) {
  std::unique_ptr<DecodeState> st = DecodeChecked(bytes, "'" + name + "'", maxRows, screenWidth, true);
  RgbaImage image;
  image.width = int(st->width);
  image.height = int(st->height);
  image.kind = st->colorType == PNG_COLOR_TYPE_PALETTE ? "indexed" : ColourTypeName(st->colorType);
  image.rgba.assign(st->pixels, st->pixels + size_t(st->width) * st->height * 4);
  return image;
}

// Only a look at the header to choose a path: a false answer for bytes that are no PNG sends
// QuantizedSc5FromPngBytes to DecodeRgbaPng, which refuses them.
bool PngIsPaletteBased(const std::vector<uint8_t>& png) {
  // The signature, then the IHDR chunk: length, type, width, height, bit
  // depth and colour type.
  return png.size() > 25 && std::memcmp(png.data() + 12, "IHDR", 4) == 0 && png[25] == PNG_COLOR_TYPE_PALETTE;
}

bool FitsSixteenColours(const IndexedImage& image) {
  size_t limit = image.palette.size() < 16 ? image.palette.size() : 16;
  for (uint8_t p : image.pixels) {
    if (p >= limit) return false;
  }
  return true;
}

void CheckPaletteIndices(const IndexedImage& image, const std::string& who, const std::string& rule) {
  int highest = 0;
  size_t outside = 0;
  for (uint8_t p : image.pixels) {
    if (p > highest) highest = p;
    if (p >= 16) ++outside;
  }
  if (outside > 0) {
    throw Sc5Error(who + " has more than 16 colours: " + std::to_string(outside) + " pixels use palette indices 16.." +
                   std::to_string(highest) + "; " + rule);
  }
  // Reached only with every index below 16. A palette of 4 colours with a highest index of 5 is
  // refused here, as is an empty palette.
  if (highest >= int(image.palette.size())) {
    throw Sc5Error(who + " uses palette index " + std::to_string(highest) + " but its palette has only " +
                   std::to_string(image.palette.size()) + " colours");
  }
}

std::vector<uint8_t> Sc5FromImage(const IndexedImage& image, const std::string& name, bool nearest) {
  const std::string who = "'" + name + "'";
  if (image.width != kSc5Width || image.height < 1 || image.height > kSc5Rows ||
      image.pixels.size() != size_t(image.width) * size_t(image.height)) {
    throw Sc5Error(who + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                   " pixels; a picture is 256 wide and 1 to 212 rows high");
  }
  // Has to precede the packing below, which gives each index only 4 bits.
  CheckPaletteIndices(image, who,
                      std::string("an SC5 picture has the indices 0..15 only") +
                          (kQuantizeHint[0] ? " (--quantize makes 16 colours of more)" : ""));
  // Zeros stand for what the image lacks: rows below its last show index 0, and entries past a
  // short palette are black.
  std::vector<uint8_t> out(kSc5Bytes, 0);
  const uint8_t header[7] = {0xFE, 0x00, 0x00, 0x9F, 0x76, 0x00, 0x00};
  std::memcpy(out.data(), header, 7);
  std::string unfit;
  size_t entries = image.palette.size() < 16 ? image.palette.size() : 16;
  for (size_t k = 0; k < entries; ++k) {
    const Rgb8& c = image.palette[k];
    int level[3];
    Rgb8 near;
    bool exact = true;
    for (int i = 0; i < 3; ++i) {
      level[i] = NearestLevel3(c[i]);
      near[i] = ComponentFromLevel3(level[i]);
      if (near[i] != c[i]) exact = false;
    }
    if (!exact) {
      if (!unfit.empty()) unfit += ", ";
      unfit += "colour " + std::to_string(k) + " " + RgbText(c) + " (nearest " + RgbText(near) + ")";
    }
    // Red and blue share the first byte, green has the second: (255,146,36) is levels 7, 4, 1,
    // stored as 71h 04h.
    out[kSc5PaletteOffset + 2 * k] = uint8_t(level[0] << 4 | level[2]);
    out[kSc5PaletteOffset + 2 * k + 1] = uint8_t(level[1]);
  }
  // Entries no pixel uses count too, since the loop above goes by the palette.
  if (!unfit.empty() && !nearest) {
    throw Sc5Error(who + " has colours that 3-bit levels cannot hold: " + unfit +
                   "; each component must be one of 0,36,73,109,146,182,219,255 (--nearest takes the nearest)");
  }
  for (int y = 0; y < image.height; ++y) {
    for (int j = 0; j < 128; ++j) {
      const uint8_t* p = &image.pixels[size_t(y) * kSc5Width + 2 * size_t(j)];
      out[kSc5BitmapOffset + size_t(y) * 128 + size_t(j)] = uint8_t(p[0] << 4 | p[1]);
    }
  }
  return out;
}

std::vector<uint8_t> Sc5FromPngBytes(const std::vector<uint8_t>& png, const std::string& name, bool nearest) {
  return Sc5FromImage(DecodePicturePng(png, name), name, nearest);
}

// The way back from Sc5FromImage. Only the length is checked; the 7 header bytes are not read.
IndexedImage ImageFromSc5(const std::vector<uint8_t>& sc5) {
  if (sc5.size() != kSc5Bytes) throw Sc5Error("a picture in memory must be 30,375 bytes");
  IndexedImage image;
  image.width = kSc5Width;
  image.height = kSc5Rows;
  image.pixels.resize(size_t(kSc5Width) * kSc5Rows);
  for (size_t i = 0; i < size_t(kSc5Rows) * 128; ++i) {
    uint8_t b = sc5[kSc5BitmapOffset + i];
    image.pixels[2 * i] = uint8_t(b >> 4);
    image.pixels[2 * i + 1] = uint8_t(b & 15);
  }
  for (int k = 0; k < 16; ++k) {
    uint8_t p = sc5[kSc5PaletteOffset + 2 * size_t(k)];
    uint8_t q = sc5[kSc5PaletteOffset + 2 * size_t(k) + 1];
    // The masks drop bits above a 3-bit level. The colours made are exact levels, so Sc5FromImage
    // takes the image back without nearest.
    image.palette.push_back({ComponentFromLevel3(p >> 4 & 7), ComponentFromLevel3(q & 7), ComponentFromLevel3(p & 7)});
  }
  return image;
}

std::vector<uint8_t> EncodeIndexedPng(const IndexedImage& image, int bitDepth) {
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height) ||
      image.palette.empty() || image.palette.size() > (1u << bitDepth) || (bitDepth != 4 && bitDepth != 8)) {
    throw Sc5Error("cannot encode an image of that shape");
  }
  std::vector<png_color> palette;
  for (const Rgb8& c : image.palette) palette.push_back({c[0], c[1], c[2]});
  // A copy, because libpng takes rows as pointers to non-const bytes.
  std::vector<uint8_t> pixels = image.pixels;
  // Braces, yet a count and a value: an integer does not convert to a pointer, so the list
  // constructor is ruled out.
  std::vector<png_bytep> rows{size_t(image.height), nullptr};
  for (int y = 0; y < image.height; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * size_t(image.width);
  std::vector<uint8_t> out;
  WriteState st{&out, {0}};
  if (!Encode(&st, image.width, image.height, PNG_COLOR_TYPE_PALETTE, bitDepth, rows.data(), palette.data(),
              int(palette.size()))) {
    throw Sc5Error(std::string("cannot encode the PNG: ") + st.message);
  }
  return out;
}

// Works as EncodeIndexedPng does, but with 3 bytes a pixel; the null palette makes Encode leave
// out the PLTE chunk.
std::vector<uint8_t> EncodeRgbPng(int width, int height, const std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3) {
    throw Sc5Error("cannot encode an image of that shape");
  }
  std::vector<uint8_t> pixels = rgb;
  std::vector<png_bytep> rows{size_t(height), nullptr};
  for (int y = 0; y < height; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * size_t(width) * 3;
  std::vector<uint8_t> out;
  WriteState st{&out, {0}};
  if (!Encode(&st, width, height, PNG_COLOR_TYPE_RGB, 8, rows.data(), nullptr, 0)) {
    throw Sc5Error(std::string("cannot encode the PNG: ") + st.message);
  }
  return out;
}

}  // namespace yex
