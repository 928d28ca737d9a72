#include "pc/options.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace yex {

uint32_t LocalTimeOfDay() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  time_t secs = tv.tv_sec;
  tm local{};
  localtime_r(&secs, &local);
  return uint32_t(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 + tv.tv_usec / 10000);
}

MachineConfig ConfigFor(const IntroOptions& options) {
  MachineConfig config;
  config.heapBytes = options.heapBytes;
  config.timeOfDay = options.seed ? *options.seed % 8'640'000 : LocalTimeOfDay();
  config.effect = options.effect;
  config.blue = options.blue ? int16_t(*options.blue) : int16_t(-1);
  config.pacedWave = !options.unpaced;
  return config;
}

namespace {

// A time the clock can hold; anything else would wrap or be undefined when
// turned into a count.
double Checked(double seconds) {
  if (seconds >= 0 && seconds <= kMaxSeconds) return seconds;
  char buf[96];
  std::snprintf(buf, sizeof buf, "a time of %g s is not in 0..%.0f seconds", seconds, kMaxSeconds);
  throw UsageError(buf);
}

}  // namespace

uint64_t SecondsToTicks(double seconds) {
  return uint64_t(std::floor(Checked(seconds) * double(kTicksPerSecond)));
}

uint64_t SecondsToRetraces(double seconds) {
  return uint64_t(std::llround(Checked(seconds) * double(kTicksPerSecond) / double(kTicksPerRetrace)));
}

}  // namespace yex
