// Benchmarks of the intro's own routines run inside a Machine on the virtual
// clock, after the start the intro makes, so that the buffers, the colour
// table and the effect state are the ones a real run has.
#ifndef YEX_BENCH_BENCH_MACHINE_H
#define YEX_BENCH_BENCH_MACHINE_H

#include <benchmark/benchmark.h>

#include <chrono>

#include "pc/machine.h"
#include "intro/intro.h"
#include "runtime/runtime.h"

namespace yexbench {

// Starts the intro (graphics mode, buffers, picture) in a machine on the
// virtual clock, runs `setUp`, then `loop`, which holds the benchmark's loop.
template <typename SetUp, typename Loop>
void InIntro(SetUp setUp, Loop loop) {
  yex::Machine machine(yex::MakeVirtualClock(), yex::MachineConfig{});
  machine.RunWith([&] {
    RuntimeStartUp();
    IntroStart();
    setUp();
    loop();
  });
}

// Runs `body` once per benchmark iteration, after `setUp`.
template <typename SetUp, typename Body>
void RunInIntro(benchmark::State& state, SetUp setUp, Body body) {
  InIntro(setUp, [&] {
    for (auto _ : state) {
      body();
      benchmark::ClobberMemory();
    }
  });
}

// The same with `untimed` run before each iteration and only `timed` on
// the clock (the benchmark registered with UseManualTime): for an iteration
// that needs a state made afresh, as a frame needs the one before it.
template <typename SetUp, typename Untimed, typename Timed>
void RunTimedInIntro(benchmark::State& state, SetUp setUp, Untimed untimed, Timed timed) {
  InIntro(setUp, [&] {
    for (auto _ : state) {
      untimed();
      benchmark::ClobberMemory();
      auto start = std::chrono::steady_clock::now();
      timed();
      benchmark::ClobberMemory();
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  });
}

}  // namespace yexbench

#endif
