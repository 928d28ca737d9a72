// yex_digest EFFECT FRAMES [BLUE]: the web build's logic run as
// `yexintro dump` runs it, on the virtual clock, printing one FNV-1a digest
// of display memory and colour table after each effect frame. The page's
// test compares them with digests of the native dump, frame by frame.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "effects/effects.h"
#include "pc/adapter.h"
#include "pc/effect_frames.h"
#include "pc/options.h"
#include "vga/buffers.h"

namespace {

uint32_t Fnv1a(uint32_t h, const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

void PrintDigest() {
  uint32_t h = Fnv1a(2166136261u, DisplayMemory, yex::kFrameBytes);
  h = Fnv1a(h, model::TheAdapter.palette, yex::kPaletteBytes);
  std::printf("%08x\n", unsigned(h));
}

}  // namespace

int main(int argc, char** argv) {
  int8_t effect = argc < 3 ? -1 : FindEffect(argv[1]);
  if (effect < 0) {
    std::fprintf(stderr, "usage: yex_digest %s FRAMES [BLUE]\n", yex::EffectNameList().c_str());
    return 2;
  }
  yex::IntroOptions intro;
  intro.effect = effect;
  long frames = std::atol(argv[2]);
  if (argc > 3) intro.blue = std::atoi(argv[3]);
  intro.seed = 0;
  yex::RunEffectFrames(yex::ConfigFor(intro), frames, [](long) { PrintDigest(); });
  std::fflush(stdout);
  return 0;
}
