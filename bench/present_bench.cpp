// Presentation: 64,000 indices through the colour table into 32-bit pixels,
// against reading the indices and writing the pixels with nothing between.
//
// PresentFrameWith takes one of four ways, and each row here is named for
// the way it times: BM_Present/WAY/PALETTE/FRAMES.
// - pairs: where the colour table is the last frame's, as it is all through
//   an effect, the plain and AVX2 paths look the pixels up two at a time in
//   a table of every pair of entries. Timed through the AVX2 path (plain
//   where the processor lacks it): either takes the same code.
// - plain, avx2: the kernels those paths fall back to on a table that
//   changed since the last frame, as in a fade; a held table never reaches
//   them after its first frame.
// - avx512vbmi: the byte-permute kernel, held or fading alike.
// PALETTE is held (the frames' own table every frame) or fading (a new
// table every frame); FRAMES the synthetic ramp or 64 real frames of the
// trail or the wave-lines. Each way is set against BM_PresentLimit/WAY/FRAMES,
// the limit of a processor whose widest vectors are that way's (pairs: of
// one with AVX2 and no AVX-512, the processors that take the pairs).
#include <benchmark/benchmark.h>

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

// What presenting cannot do without: each of the 64,000 indices read and
// each 32-bit pixel written, with nothing looked up between (the index
// widened to a pixel), in the widest vectors the path's processor has.
#define YEX_WIDEN(name, ...)                                                          \
  __VA_ARGS__ void name(const uint8_t* __restrict pixels, uint32_t* __restrict out) { \
    for (int i = 0; i < yex::kFrameBytes; ++i) out[i] = 0xFF000000u | pixels[i];      \
  }
YEX_WIDEN(WidenPlain)
#if defined(__x86_64__)
YEX_WIDEN(WidenAvx2, __attribute__((target("avx2"))))
YEX_WIDEN(WidenAvx512, __attribute__((target("arch=x86-64-v4"))))
#endif
#undef YEX_WIDEN

using WidenFunction = void (*)(const uint8_t*, uint32_t*);

WidenFunction WidenFor(PresentPath path) {
#if defined(__x86_64__)
  if (path == PresentPath::Avx2) return WidenAvx2;
  if (path == PresentPath::Avx512Vbmi) return WidenAvx512;
#endif
  (void)path;
  return WidenPlain;
}

void PresentLimit(benchmark::State& state, PresentPath path, const std::string& frames) {
  const Frames& f = FramesNamed(frames);
  if (f.pixels.empty()) {
    state.SkipWithError("the effect's frames do not share one colour table");
    return;
  }
  std::vector<uint32_t> out(yex::kFrameBytes);
  WidenFunction widen = WidenFor(path);
  size_t n = 0;
  for (auto _ : state) {
    widen(f.pixels[n].data(), out.data());
    n = n + 1 == f.pixels.size() ? 0 : n + 1;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

bool Has(PresentPath path) {
  for (PresentPath p : yex::PresentPaths()) {
    if (p == path) return true;
  }
  return false;
}

const bool registered = [] {
  // The pairs are reached through AVX2 where the processor has it.
  const PresentPath pairsPath = Has(PresentPath::Avx2) ? PresentPath::Avx2 : PresentPath::Plain;
  struct Way {
    const char* name;
    PresentPath path;
    bool held, fading;  // the palettes it is timed on
  };
  std::vector<Way> ways = {{"pairs", pairsPath, true, false}, {"plain", PresentPath::Plain, false, true}};
  if (Has(PresentPath::Avx2)) ways.push_back({"avx2", PresentPath::Avx2, false, true});
  if (Has(PresentPath::Avx512Vbmi)) ways.push_back({"avx512vbmi", PresentPath::Avx512Vbmi, true, true});
  for (const char* frames : {"ramp", "trail", "wave"}) {
    for (const Way& way : ways) {
      const std::string suffix = std::string(way.name) + "/";
      for (bool fading : {false, true}) {
        if (!(fading ? way.fading : way.held)) continue;
        std::string name = "BM_Present/" + suffix + (fading ? "fading/" : "held/") + frames;
        benchmark::RegisterBenchmark(name.c_str(), [way, fading, frames](benchmark::State& state) {
          Present(state, way.path, fading, frames);
        });
      }
      benchmark::RegisterBenchmark(("BM_PresentLimit/" + suffix + frames).c_str(),
                                   [way, frames](benchmark::State& state) { PresentLimit(state, way.path, frames); });
    }
  }
  return true;
}();

}  // namespace
