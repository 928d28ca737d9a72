// Presentation: 64,000 indices through the colour table into 32-bit pixels,
// against the least that presenting them has to do.
//
// PresentFrameWith takes one of three paths, by what the processor has, and
// within a path one of two kernels, by whether the colour table changed
// since the last frame. Each row is named for the path and the palette it
// times, BM_Present/PATH/PALETTE/FRAMES:
// - plain, avx2, held: the table is the last frame's, as it is all through
//   an effect; the pixels are looked up two at a time in a table of every
//   pair of entries, stored 8 bytes at a time (plain) or 32 (avx2).
// - plain, avx2, fading: a new table every frame, as in a fade; each pixel
//   is looked up in it, one load at a time (plain) or put into its place in
//   a vector register, sixteen a step (avx2).
// - avx512vbmi: the byte-permute kernel, held or fading alike.
// PALETTE is held (the frames' own table every frame) or fading (a new
// table every frame); FRAMES the synthetic ramp or 64 real frames of the
// trail or the wave-lines. Each row is set against
// BM_PresentLimit/PATH/PALETTE/FRAMES: on a held table the indices read and the pixels written
// (what the colours are was settled on an earlier frame); on a fading one
// that, the table made anew and a lookup of every pixel in it, a load
// each, the indices and the pixels moved as the compiler sees fit. The
// AVX2 kernel's inserts, and far more the AVX-512 VBMI kernel's byte
// permutes (64 lookups in a few instructions), can read below it.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "effect_frames.h"
#include "render/present.h"

namespace {

using yex::PresentPath;

// The frames a row presents in turn, with the table held and the tables a
// fade alternates between.
struct Frames {
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<uint8_t> held;
  std::vector<uint8_t> fading[2];
};

Frames Ramp() {
  Frames f;
  // Each of the 256 indices in turn, 7 apart: every entry looked up alike.
  f.pixels.emplace_back(yex::kFrameBytes);
  for (size_t i = 0; i < f.pixels[0].size(); ++i) f.pixels[0][i] = uint8_t(i * 7);
  f.held.resize(yex::kPaletteBytes);
  for (size_t i = 0; i < f.held.size(); ++i) f.held[i] = uint8_t(i % 64);
  return f;
}

// The effect's 64 frames of a real run and their table, which the effect
// holds; none where a frame's table differs.
Frames Effect(const char* name) {
  Frames f;
  for (const yexbench::Frame& frame : yexbench::EffectFrames(yex::EffectNamed(name))) {
    f.pixels.push_back(frame.pixels);
    if (f.held.empty()) f.held = frame.palette;
    if (frame.palette != f.held) return {};
  }
  return f;
}

// A fade changes the table every frame: here the held table and the same a
// quarter darker, in turn.
Frames WithFading(Frames f) {
  if (f.held.empty()) return f;
  f.fading[0] = f.held;
  f.fading[1] = f.held;
  for (uint8_t& level : f.fading[1]) level = uint8_t(level * 3 / 4);
  return f;
}

const Frames& FramesNamed(const std::string& name) {
  static const Frames ramp = WithFading(Ramp()), trail = WithFading(Effect("trail")), wave = WithFading(Effect("wave"));
  return name == "trail" ? trail : name == "wave" ? wave : ramp;
}

void Present(benchmark::State& state, PresentPath path, bool fading, const std::string& frames) {
  const Frames& f = FramesNamed(frames);
  if (f.pixels.empty()) {
    state.SkipWithError("the effect's frames do not share one colour table");
    return;
  }
  std::vector<uint32_t> out(yex::kFrameBytes);
  size_t n = 0;
  int step = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& palette = fading ? f.fading[step] : f.held;
    yex::PresentFrameWith(path, yex::FrameView{f.pixels[n].data(), palette.data(), false}, out.data());
    step ^= 1;
    n = n + 1 == f.pixels.size() ? 0 : n + 1;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// What presenting a frame on a held table cannot do without: each of the
// 64,000 indices read and each 32-bit pixel written. What the colours are
// was worked out on an earlier frame, so nothing is looked up here (the
// index is widened to a pixel), in the widest vectors of the path's
// processor.
#define YEX_WIDEN(name, ...)                                                                          \
  __VA_ARGS__ void name(const uint8_t* __restrict pixels, const uint8_t*, uint32_t* __restrict out) { \
    for (int i = 0; i < yex::kFrameBytes; ++i) out[i] = 0xFF000000u | pixels[i];                      \
  }
YEX_WIDEN(WidenPlain)
#if defined(__x86_64__)
YEX_WIDEN(WidenAvx2, __attribute__((target("avx2"))))
YEX_WIDEN(WidenAvx512, __attribute__((target("arch=x86-64-v4"))))
#endif
#undef YEX_WIDEN

// Level8 of each 6-bit level, as the program keeps them.
constexpr auto kLevels = [] {
  std::array<uint8_t, 64> levels{};
  for (int i = 0; i < 64; ++i) levels[i] = yex::Level8(uint8_t(i));
  return levels;
}();

// The same on a fading table, which any entry of may have changed since the
// last frame: that, the table made again and every pixel looked up in it.
// A lookup is a load of its own whatever the vectors (a gather loads a lane
// at a time), so this is one load, one lookup and one store a pixel, for
// every path, the stores as wide as the compiler makes them.
void LookUpEach(const uint8_t* __restrict pixels, const uint32_t* __restrict lut, uint32_t* __restrict out) {
  // Each index read, looked up in the new table, and its pixel written.
  for (int i = 0; i < yex::kFrameBytes; ++i) out[i] = lut[pixels[i]];
}

void LookUp(const uint8_t* __restrict pixels, const uint8_t* __restrict palette, uint32_t* __restrict out) {
  // The new table: each entry's three 6-bit levels made 8-bit, into a pixel.
  uint32_t lut[256];
  for (int e = 0; e < 256; ++e) {
    const uint8_t* c = palette + 3 * e;
    lut[e] = 0xFF000000u | uint32_t(kLevels[c[0] & 63]) << 16 | uint32_t(kLevels[c[1] & 63]) << 8 | kLevels[c[2] & 63];
  }
  LookUpEach(pixels, lut, out);
}

using LimitFunction = void (*)(const uint8_t*, const uint8_t*, uint32_t*);

LimitFunction LimitFor(PresentPath path, bool fading) {
  if (fading) return LookUp;
#if defined(__x86_64__)
  if (path == PresentPath::Avx2) return WidenAvx2;
  if (path == PresentPath::Avx512Vbmi) return WidenAvx512;
#endif
  (void)path;
  return WidenPlain;
}

void PresentLimit(benchmark::State& state, PresentPath path, bool fading, const std::string& frames) {
  const Frames& f = FramesNamed(frames);
  if (f.pixels.empty()) {
    state.SkipWithError("the effect's frames do not share one colour table");
    return;
  }
  std::vector<uint32_t> out(yex::kFrameBytes);
  LimitFunction limit = LimitFor(path, fading);
  size_t n = 0;
  int step = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& palette = fading ? f.fading[step] : f.held;
    limit(f.pixels[n].data(), palette.data(), out.data());
    step ^= 1;
    n = n + 1 == f.pixels.size() ? 0 : n + 1;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

const bool registered = [] {
  for (const char* frames : {"ramp", "trail", "wave"}) {
    for (PresentPath path : yex::PresentPaths()) {
      for (bool fading : {false, true}) {
        const std::string suffix = std::string(yex::PresentPathName(path)) + (fading ? "/fading/" : "/held/") + frames;
        benchmark::RegisterBenchmark(("BM_Present/" + suffix).c_str(), [path, fading, frames](benchmark::State& state) {
          Present(state, path, fading, frames);
        });
        benchmark::RegisterBenchmark(("BM_PresentLimit/" + suffix).c_str(),
                                     [path, fading, frames](benchmark::State& state) {
          PresentLimit(state, path, fading, frames);
        });
      }
    }
  }
  return true;
}();

}  // namespace
