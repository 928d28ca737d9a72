// The real clock's sleeps: how late a 2 ms sleep (the trail's wait) wakes.
// The goal is a fraction of a millisecond, without spinning: the CPU time
// per sleep stays near nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "pc/machine.h"

namespace {

double ThreadCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

void BM_RealClockSleep2ms(benchmark::State& state) {
  auto clock = yex::MakeRealClock();
  std::vector<double> late;
  double cpu0 = ThreadCpuUs();
  for (auto _ : state) {
    uint64_t deadline = clock->Now() + 2 * yex::kTicksPerMs;
    clock->SleepUntil(deadline);
    late.push_back(double(clock->Now() - deadline) * 1000.0 / double(yex::kTicksPerMs));
  }
  double cpu = ThreadCpuUs() - cpu0;
  std::sort(late.begin(), late.end());
  state.counters["late_median_us"] = late[late.size() / 2];
  state.counters["late_p99_us"] = late[late.size() * 99 / 100];
  state.counters["cpu_per_sleep_us"] = cpu / double(late.size());
}
BENCHMARK(BM_RealClockSleep2ms)->Iterations(500)->UseRealTime();

}  // namespace
