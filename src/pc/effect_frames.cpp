/*
 * Drives one effect for a fixed number of frames on a virtual clock, using the intro's own start
 * and set-up but no key check.
 */
#include "pc/effect_frames.h"

#include "effects/trail.h"
#include "effects/wave.h"
#include "intro/intro.h"
#include "runtime/runtime.h"

namespace yex {

int RunEffectFrames(const MachineConfig& config, long frames, const std::function<void(long n)>& perFrame) {
  Machine machine(MakeVirtualClock(), config);
  return machine.RunWith([&] {
    RuntimeStartUp();
    IntroStart();
    (TrailChosen ? TrailSetUp : WaveSetUp)();
    // WaveFrame is called without WaveFrameStep, so pacedWave has no effect here.
    void (*frame)() = TrailChosen ? TrailFrame : WaveFrame;
    for (long n = 1; n <= frames; ++n) {
      frame();
      perFrame(n);
    }
  });
}

}  // namespace yex
