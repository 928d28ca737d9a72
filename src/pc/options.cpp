#include "pc/options.h"

#include <cmath>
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

uint64_t SecondsToTicks(double seconds) {
  return uint64_t(std::floor(seconds * double(kTicksPerSecond)));
}

uint64_t SecondsToRetraces(double seconds) {
  return uint64_t(std::llround(seconds * double(kTicksPerSecond) / double(kTicksPerRetrace)));
}

}  // namespace yex
