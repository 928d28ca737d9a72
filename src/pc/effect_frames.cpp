/*
 * Draws an effect's frames on a virtual clock, without keys or the closing screen.
 */
#include "pc/effect_frames.h"

#include "effects/effects.h"
#include "intro/intro.h"
#include "runtime/runtime.h"

namespace yex {

int RunEffectFrames(const MachineConfig& config, long frames, const std::function<void(long n)>& perFrame) {
  Machine machine(MakeVirtualClock(), config);
  // RunWith first resets the machine, which sets PaceWaveFrames from the config, so pacing must be
  // turned off inside the body.
  return machine.RunWith([&] {
    RuntimeStartUp();
    IntroStart();
    const IntroEffect& effect = Effects[ChosenEffect];
    effect.setUp();
    // Frame after frame, none waiting for a retrace.
    PaceWaveFrames = false;
    for (long n = 1; n <= frames; ++n) {
      effect.frame();
      perFrame(n);
    }
  });
}

}  // namespace yex
