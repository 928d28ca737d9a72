#include "sc5/quantize.h"

#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
#include <dlfcn.h>
#endif
#include <libimagequant.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "sc5/png_picture.h"
#include "sc5/sc5_file.h"

namespace yex {

const char kQuantizeHint[] = ", or give --quantize to have it made into one";

namespace {

// Fixed, so that the colours chosen never change with a default.
constexpr int kSpeed = 3;
constexpr int kColours = 16;

// libimagequant's OpenMP threads split its sums by the number of cores, and
// a different order of floating-point additions may choose other colours:
// one thread makes the result the machine's no longer. Looked up at run
// time, since the library may be built without OpenMP (then it has no
// threads to pin). The web build's and the Windows build's are
// (scripts/web-libs.sh, scripts/windows-deps.sh).
#if defined(__EMSCRIPTEN__) || defined(_WIN32)
class OneOpenMpThread {
 public:
  OneOpenMpThread() {}
};
#else
class OneOpenMpThread {
 public:
  OneOpenMpThread()
      : set_(reinterpret_cast<SetFn>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))),
        get_(reinterpret_cast<GetFn>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"))) {
    if (set_ == nullptr || get_ == nullptr) return;
    saved_ = get_();
    set_(1);
  }
  ~OneOpenMpThread() {
    if (set_ != nullptr && get_ != nullptr) set_(saved_);
  }
  OneOpenMpThread(const OneOpenMpThread&) = delete;
  OneOpenMpThread& operator=(const OneOpenMpThread&) = delete;

 private:
  using SetFn = void (*)(int);
  using GetFn = int (*)();
  SetFn set_;
  GetFn get_;
  int saved_ = 1;
};
#endif

struct LiqDelete {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};
template <typename T>
using LiqPtr = std::unique_ptr<T, LiqDelete>;

struct Levels {
  int bits;
  int posterization;  // low bits libimagequant leaves out of its colours
  const char* name;
};

Levels LevelsOf(ColourLevels levels) {
  // libimagequant posterizes by at most 4 bits; an SC5 picture's 3-bit
  // levels are the nearest of its 4-bit ones.
  return levels == ColourLevels::Vga6 ? Levels{6, 2, "6-bit"} : Levels{3, 4, "3-bit"};
}

uint8_t OnLevel(uint8_t component, int bits) {
  return bits == 6 ? ComponentFromLevel6(NearestLevel6(component)) : ComponentFromLevel3(NearestLevel3(component));
}

// Composited on black: what a viewer sees of the picture on a black screen.
// Returns how many pixels were not fully opaque.
size_t CompositeOnBlack(std::vector<uint8_t>& rgba) {
  size_t seeThrough = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    unsigned a = rgba[i + 3];
    if (a == 255) continue;
    ++seeThrough;
    for (size_t c = 0; c < 3; ++c) rgba[i + c] = uint8_t((rgba[i + c] * a + 127) / 255);
    rgba[i + 3] = 255;
  }
  return seeThrough;
}

void Check(liq_error e, const std::string& who) {
  if (e != LIQ_OK)
    throw Sc5Error("cannot make 16 colours of " + who + " (libimagequant error " + std::to_string(e) + ")");
}

// libimagequant's palette and one of its indices a pixel.
struct Remapped {
  std::vector<Rgb8> palette;
  std::vector<uint8_t> pixels;
};

Remapped RunLibImageQuant(const std::vector<uint8_t>& rgba, int width, int height, int posterization,
                          const std::string& who) {
  OneOpenMpThread oneThread;
  LiqPtr<liq_attr> attr{liq_attr_create()};
  if (!attr) Check(LIQ_OUT_OF_MEMORY, who);
  Check(liq_set_max_colors(attr.get(), kColours), who);
  Check(liq_set_speed(attr.get(), kSpeed), who);
  Check(liq_set_min_posterization(attr.get(), posterization), who);
  LiqPtr<liq_image> image{liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0)};
  if (!image) Check(LIQ_OUT_OF_MEMORY, who);
  liq_result* made = nullptr;
  Check(liq_image_quantize(image.get(), attr.get(), &made), who);
  LiqPtr<liq_result> result{made};
  Check(liq_set_dithering_level(result.get(), 0.0f), who);
  Remapped out;
  out.pixels.resize(rgba.size() / 4);
  Check(liq_write_remapped_image(result.get(), image.get(), out.pixels.data(), out.pixels.size()), who);
  const liq_palette* palette = liq_get_palette(result.get());
  for (unsigned k = 0; k < palette->count; ++k) {
    out.palette.push_back({palette->entries[k].r, palette->entries[k].g, palette->entries[k].b});
  }
  return out;
}

// The colours the pixels use, on the target's levels, with equal colours
// merged: `index` takes each of libimagequant's indices to its colour there.
void PutOnLevels(const Remapped& made, int bits, std::vector<Rgb8>& palette, std::vector<uint8_t>& index) {
  std::vector<bool> used(made.palette.size(), false);
  for (uint8_t p : made.pixels) used[p] = true;
  for (size_t n = 0; n < made.palette.size(); ++n) {
    const Rgb8& c = made.palette[n];
    index.push_back(0);
    if (!used[n]) continue;
    Rgb8 level{OnLevel(c[0], bits), OnLevel(c[1], bits), OnLevel(c[2], bits)};
    size_t k = 0;
    while (k < palette.size() && palette[k] != level) ++k;
    if (k == palette.size()) palette.push_back(level);
    index.back() = uint8_t(k);
  }
}

unsigned Brightness(const Rgb8& c) { return 299u * c[0] + 587u * c[1] + 114u * c[2]; }

// The new order of the colours: the border's most used first, then the
// darkest of the others, then the rest as they were.
std::vector<size_t> Order(const IndexedImage& image) {
  std::vector<size_t> border(image.palette.size(), 0);
  for (int y = 0; y < image.height; ++y) {
    bool edgeRow = y == 0 || y == image.height - 1;
    for (int x = 0; x < image.width; ++x) {
      if (edgeRow || x == 0 || x == image.width - 1)
        ++border[image.pixels[size_t(y) * size_t(image.width) + size_t(x)]];
    }
  }
  std::vector<size_t> order;
  size_t background = 0;
  for (size_t k = 1; k < border.size(); ++k) {
    if (border[k] > border[background]) background = k;
  }
  order.push_back(background);
  size_t darkest = border.size();
  for (size_t k = 0; k < border.size(); ++k) {
    if (k == background) continue;
    if (darkest == border.size() || Brightness(image.palette[k]) < Brightness(image.palette[darkest])) darkest = k;
  }
  if (darkest < border.size()) order.push_back(darkest);
  for (size_t k = 0; k < border.size(); ++k) {
    if (k != background && k != darkest) order.push_back(k);
  }
  return order;
}

void Reorder(IndexedImage& image, const std::vector<size_t>& order) {
  std::vector<uint8_t> newIndex(order.size());
  std::vector<Rgb8> palette;
  for (size_t n = 0; n < order.size(); ++n) {
    newIndex[order[n]] = uint8_t(n);
    palette.push_back(image.palette[order[n]]);
  }
  for (uint8_t& p : image.pixels) p = newIndex[p];
  image.palette = palette;
}

// The root-mean-square difference of a component, 0..255, between what
// was given and what was made.
double RmsError(const std::vector<uint8_t>& rgba, const IndexedImage& image) {
  double sum = 0;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const Rgb8& c = image.palette[image.pixels[i]];
    for (size_t k = 0; k < 3; ++k) {
      double d = double(rgba[4 * i + k]) - double(c[k]);
      sum += d * d;
    }
  }
  return image.pixels.empty() ? 0 : std::sqrt(sum / double(3 * image.pixels.size()));
}

// Printed, not joined: MinGW's GCC 12 warns of an overlap in the joins
// that is not there.
std::string RgbText(const Rgb8& c) {
  char text[16];
  std::snprintf(text, sizeof text, "(%u,%u,%u)", unsigned(c[0]), unsigned(c[1]), unsigned(c[2]));
  return text;
}

std::string WhatWasMade(const RgbaImage& given, const IndexedImage& made, const Levels& levels, double error,
                        const std::string& who) {
  char rms[32];
  std::snprintf(rms, sizeof rms, "%.1f", error);
  size_t count = made.palette.size();
  std::string note = who + ": " + given.kind + " made into " + std::to_string(count) +
                     (count == 1 ? " colour" : " colours") + " of " + levels.name +
                     " levels by libimagequant (no dithering), root-mean-square error " + rms +
                     " a component (of 255); index 0, the background, is " + RgbText(made.palette[0]) +
                     ", the colour most used along the border";
  if (made.palette.size() > 1) {
    note += "; index 1, the black the wave-lines stop at, is " + RgbText(made.palette[1]) +
            ", the darkest of the others";
  }
  return note;
}

}  // namespace

IndexedImage QuantizeImage(const RgbaImage& given, ColourLevels target, const std::string& who,
                           std::vector<std::string>& notes) {
  Levels levels = LevelsOf(target);
  std::vector<uint8_t> rgba = given.rgba;
  size_t seeThrough = CompositeOnBlack(rgba);
  if (seeThrough > 0) {
    notes.push_back(who + ": " + std::to_string(seeThrough) + " pixels not fully opaque, composited on black");
  }
  Remapped made = RunLibImageQuant(rgba, given.width, given.height, levels.posterization, who);
  IndexedImage image;
  image.width = given.width;
  image.height = given.height;
  std::vector<uint8_t> index;
  PutOnLevels(made, levels.bits, image.palette, index);
  image.pixels.reserve(made.pixels.size());
  for (uint8_t p : made.pixels) image.pixels.push_back(index[p]);
  Reorder(image, Order(image));
  notes.push_back(WhatWasMade(given, image, levels, RmsError(rgba, image), who));
  return image;
}

std::vector<uint8_t> QuantizedSc5FromPngBytes(const std::vector<uint8_t>& png, const std::string& name,
                                              std::vector<std::string>& notes) {
  const std::string who = "'" + name + "'";
  if (PngIsPaletteBased(png)) {
    IndexedImage image = DecodePicturePng(png, name);
    if (FitsSixteenColours(image)) {
      notes.push_back(who + ": already of 16 colours, taken as it is, its colours to the nearest 3-bit levels");
      return Sc5FromImage(image, name, true);
    }
  }
  IndexedImage image = QuantizeImage(DecodeRgbaPng(png, name, kSc5Rows, false), ColourLevels::Msx3, who, notes);
  return Sc5FromImage(image, name, true);
}

}  // namespace yex
