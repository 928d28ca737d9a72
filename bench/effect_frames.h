// Frames of a real run for the benchmarks that take a frame the intro has
// drawn: 64 consecutive ones of each effect, one a retrace apart, as a
// viewer saw them, taken once.
#ifndef YEX_BENCH_EFFECT_FRAMES_H
#define YEX_BENCH_EFFECT_FRAMES_H

#include <cstdint>
#include <vector>

#include "pc/adapter.h"
#include "pc/effect_frames.h"
#include "pc/options.h"
#include "vga/buffers.h"

namespace yexbench {

struct Frame {
  std::vector<uint8_t> pixels, palette;
};

inline const std::vector<Frame>& EffectFrames(int effect) {
  static std::vector<Frame> frames[3];
  std::vector<Frame>& out = frames[effect];
  if (!out.empty()) return out;
  yex::MachineConfig config;
  config.effect = effect;
  // Seven 2 ms trail frames go by in a retrace; a wave-lines frame waits for one.
  long perRetrace = effect == yex::EffectNamed("trail") ? 7 : 1;
  yex::RunEffectFrames(config, 64 * perRetrace, [&](long n) {
    if (n % perRetrace != 0) return;
    out.push_back(
        {{DisplayMemory, DisplayMemory + ScreenBytes}, {model::TheAdapter.palette, model::TheAdapter.palette + 768}});
  });
  return out;
}

}  // namespace yexbench

#endif
