// The intro's effects frame by frame, without the rest of the run: what the
// dumps, the web build's digests and the benchmarks look at.
#ifndef YEX_PC_EFFECT_FRAMES_H
#define YEX_PC_EFFECT_FRAMES_H

#include <functional>

#include "pc/machine.h"

namespace yex {

// On the virtual clock: the start the intro makes (graphics mode, buffers,
// picture, the effect chosen as `config` says), that effect's set-up, then
// `frames` effect frames, with `perFrame(n)` after frame n (1, 2, ...).
// Returns the exit code, 203 when the start runs out of memory.
int RunEffectFrames(const MachineConfig& config, long frames, const std::function<void(long n)>& perFrame);

}  // namespace yex

#endif
