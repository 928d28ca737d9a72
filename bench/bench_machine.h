// Benchmarks of the intro's own routines run inside a Machine on the virtual
// clock, after the start the intro makes, so that the buffers, the colour
// table and the effect state are the ones a real run has.
#ifndef YEX_BENCH_BENCH_MACHINE_H
#define YEX_BENCH_BENCH_MACHINE_H

#include <benchmark/benchmark.h>

#include "pc/machine.h"
#include "intro/intro.h"
#include "runtime/runtime.h"

namespace yexbench {

// Starts the intro (graphics mode, buffers, picture), runs `setUp` and then
// `body` once per benchmark iteration.
template <typename SetUp, typename Body>
void RunInIntro(benchmark::State& state, SetUp setUp, Body body) {
  yex::Machine machine(yex::MakeVirtualClock(), yex::MachineConfig{});
  machine.RunWith([&] {
    RuntimeStartUp();
    IntroStart();
    setUp();
    for (auto _ : state) {
      body();
      benchmark::ClobberMemory();
    }
  });
}

}  // namespace yexbench

#endif
