// Our sixel encoder beside the two libraries made for the job, libsixel and
// libchafa, on one whole frame scaled as the terminal shows it (1307x980, a
// 1600x1000 window of 10x20 cells less its last row): the time an encode
// takes, the bytes it makes, and how exact the colours come back
// (libsixel's decoder reads each result; `off_pixels` counts pixels more
// than 2 levels from the frame's colour, `max_error` the worst channel).
// The frames: the picture as it stands after the fade-in, and a second of
// the trail, whose glow has over a hundred colours.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "front/terminal/detail/sixel.h"
#include "pc/frame.h"
#include "pc/machine.h"
#include "pc/options.h"
#include "render/present.h"

#ifdef YEX_HAVE_LIBSIXEL
#include <sixel.h>
#endif
#ifdef YEX_HAVE_CHAFA
#include <chafa.h>
#endif

namespace {

constexpr int kWidth = 1307, kHeight = 980;

// Retrace k of a run on the virtual clock.
class Grab final : public yex::FrameSink {
 public:
  explicit Grab(uint64_t k) : k_(k) {}
  void OnRetrace(uint64_t k, const yex::FrameView& frame) override {
    if (k == k_) copy.Take(frame);
  }
  yex::FrameCopy copy;

 private:
  uint64_t k_;
};

const yex::FrameCopy& FrameOf(int which) {
  static yex::FrameCopy frames[2];
  static bool made[2] = {false, false};
  if (!made[which]) {
    yex::IntroOptions intro;
    intro.effect = yex::EffectNamed("trail");
    intro.seed = 1;
    // The picture 64 retraces into the run, the trail 12 s in.
    Grab grab(which == 0 ? 64 : 12 * 70);
    yex::Machine machine(yex::MakeVirtualClock(), yex::ConfigFor(intro));
    machine.AddFrameSink(&grab);
    machine.ScheduleKey(yex::SecondsToTicks(13), 0x1C0D);
    machine.Run();
    frames[which] = grab.copy;
    made[which] = true;
  }
  return frames[which];
}

// The frame scaled, nearest neighbour: palette indices, and 8-bit RGB.
std::vector<uint8_t> Indices(const yex::FrameCopy& f) {
  std::vector<uint8_t> out(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      out[size_t(y) * kWidth + size_t(x)] =
          f.pixels[size_t((2 * y + 1) * 200 / (2 * kHeight) * 320 + (2 * x + 1) * 320 / (2 * kWidth))];
    }
  }
  return out;
}

uint32_t Rgb(const yex::FrameCopy& f, uint8_t index) {
  const uint8_t* c = &f.palette[3 * size_t(index)];
  return uint32_t(yex::Level8(c[0])) << 16 | uint32_t(yex::Level8(c[1])) << 8 | yex::Level8(c[2]);
}

#ifdef YEX_HAVE_LIBSIXEL
// Decodes `sixel` (from its DCS) and compares it with the frame.
void Exactness(benchmark::State& state, const yex::FrameCopy& f, const std::string& sixel) {
  const size_t dcs = sixel.find("\x1bP");
  std::string data = sixel.substr(dcs);
  unsigned char *pixels = nullptr, *palette = nullptr;
  int w = 0, h = 0, colours = 0;
  if (sixel_decode_raw(reinterpret_cast<unsigned char*>(data.data()), int(data.size()), &pixels, &w, &h, &palette,
                       &colours, nullptr) != SIXEL_OK) {
    state.SkipWithError("libsixel cannot decode it");
    return;
  }
  const std::vector<uint8_t> want = Indices(f);
  long off = 0;
  int worst = 0;
  // Our images start at a cell's corner, a few pixels left of the frame.
  const int left = std::max(w - kWidth, 0), top = std::max(h - kHeight, 0);
  for (int y = 0; y < std::min(h - top, kHeight); ++y) {
    for (int x = 0; x < std::min(w - left, kWidth); ++x) {
      const unsigned char* got = palette + 3 * size_t(pixels[size_t(y + top) * size_t(w) + size_t(x + left)]);
      const uint32_t rgb = Rgb(f, want[size_t(y) * kWidth + size_t(x)]);
      int error = 0;
      for (int c = 0; c < 3; ++c) error = std::max(error, std::abs(int(got[c]) - int(rgb >> (16 - 8 * c) & 0xFF)));
      worst = std::max(worst, error);
      off += error > 2;
    }
  }
  state.counters["off_pixels"] = double(off);
  state.counters["max_error"] = worst;
  free(pixels);
  free(palette);
}
#endif

void BM_SixelWholeOurs(benchmark::State& state) {
  const yex::FrameCopy& f = FrameOf(int(state.range(0)));
  yex::term::SixelRenderer renderer(yex::term::CellSize{10, 20});
  yex::term::TerminalShape shape;
  shape.columns = 160;
  shape.rows = 50;
  renderer.Resize(shape);
  std::string out;
  for (auto _ : state) {
    renderer.Invalidate();
    out.clear();
    renderer.Render(f.View(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(out.size());
#ifdef YEX_HAVE_LIBSIXEL
  Exactness(state, f, out);
#endif
}
BENCHMARK(BM_SixelWholeOurs)->ArgName("trail")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef YEX_HAVE_LIBSIXEL
int AppendOutput(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, size_t(size));
  return size;
}

// libsixel given the indices and the exact palette: nothing to quantise.
void BM_SixelWholeLibsixel(benchmark::State& state) {
  const yex::FrameCopy& f = FrameOf(int(state.range(0)));
  std::vector<uint8_t> indices = Indices(f);
  std::vector<unsigned char> palette(768);
  for (int i = 0; i < 256; ++i) {
    const uint32_t rgb = Rgb(f, uint8_t(i));
    palette[3 * size_t(i)] = uint8_t(rgb >> 16);
    palette[3 * size_t(i) + 1] = uint8_t(rgb >> 8);
    palette[3 * size_t(i) + 2] = uint8_t(rgb);
  }
  std::string out;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  sixel_output_new(&output, AppendOutput, &out, nullptr);
  sixel_output_set_palette_type(output, SIXEL_PALETTETYPE_RGB);
  sixel_output_set_encode_policy(output, state.range(1) ? SIXEL_ENCODEPOLICY_SIZE : SIXEL_ENCODEPOLICY_FAST);
  sixel_dither_new(&dither, 256, nullptr);
  sixel_dither_set_palette(dither, palette.data());
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  for (auto _ : state) {
    out.clear();
    std::vector<uint8_t> copy = indices;  // the encoder may write to its input
    sixel_encode(copy.data(), kWidth, kHeight, 8, dither, output);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(out.size());
  Exactness(state, f, out);
  sixel_dither_unref(dither);
  sixel_output_unref(output);
}
// The fast encoding and the small one.
BENCHMARK(BM_SixelWholeLibsixel)
    ->ArgNames({"trail", "small"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
#endif

#ifdef YEX_HAVE_CHAFA
// libchafa's sixel canvas, given the RGB pixels: it makes its own palette.
void BM_SixelWholeChafa(benchmark::State& state) {
  const yex::FrameCopy& f = FrameOf(int(state.range(0)));
  std::vector<uint8_t> indices = Indices(f);
  std::vector<uint8_t> rgba(indices.size() * 4);
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint32_t rgb = Rgb(f, indices[i]);
    rgba[4 * i] = uint8_t(rgb >> 16);
    rgba[4 * i + 1] = uint8_t(rgb >> 8);
    rgba[4 * i + 2] = uint8_t(rgb);
    rgba[4 * i + 3] = 255;
  }
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_cell_geometry(config, 1, 1);
  chafa_canvas_config_set_geometry(config, kWidth, kHeight);
  ChafaTermInfo* term = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
  std::string out;
  for (auto _ : state) {
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), kWidth, kHeight, kWidth * 4);
    GString* s = chafa_canvas_print(canvas, term);
    out.assign(s->str, s->len);
    g_string_free(s, TRUE);
    chafa_canvas_unref(canvas);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(out.size());
#ifdef YEX_HAVE_LIBSIXEL
  Exactness(state, f, out);
#endif
  chafa_term_info_unref(term);
  chafa_canvas_config_unref(config);
}
BENCHMARK(BM_SixelWholeChafa)->ArgName("trail")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
