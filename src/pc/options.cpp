/*
 * Turns the options of a run into the values the machine takes. ConfigFor fills the configuration,
 * reading the local clock when no seed was given. The effect functions go between an effect's name
 * and its place in the Effects table, which is the number a run is asked for. The time conversions
 * share one range check, so a bad time throws before it becomes an unsigned count.
 */
#include "pc/options.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "effects/effects.h"

namespace yex {

namespace {

tm LocalTime(time_t secs) {
  tm local{};
#if defined(_WIN32)
  localtime_s(&local, &secs);
#else
  localtime_r(&secs, &local);
#endif
  return local;
}

}  // namespace

uint32_t LocalTimeOfDay() {
  using namespace std::chrono;
  // The clock is read once, so the seconds and the hundredths belong to the same instant.
  auto sinceEpoch = system_clock::now().time_since_epoch();
  auto secs = duration_cast<seconds>(sinceEpoch);
  auto centis = duration_cast<milliseconds>(sinceEpoch - secs).count() / 10;
  tm local = LocalTime(time_t(secs.count()));
  return uint32_t(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 + centis);
}

MachineConfig ConfigFor(const IntroOptions& options) {
  MachineConfig config;
  config.heapBytes = options.heapBytes;
  // A day has 8,640,000 hundredths, so a seed of 8,640,001 starts at 1; a seed of 0 still counts
  // as given.
  config.timeOfDay = options.seed ? *options.seed % 8'640'000 : LocalTimeOfDay();
  // The range is checked before narrowing, since 256 cast to int8_t would become 0, a real place.
  config.effect = options.effect >= 0 && options.effect < EffectCount ? int8_t(options.effect) : int8_t(-1);
  config.blue = options.blue ? int16_t(*options.blue) : int16_t(-1);
  config.pacedWave = !options.unpaced;
  const IntroArt& art = options.art;
  if (!art.picture.empty()) config.picture = art.picture.data();
  config.pictureScreenLayout = art.pictureScreenLayout;
  if (!art.info.empty()) config.infoScreen = art.info.data();
  return config;
}

int EffectNamed(const std::string& name) {
  std::string lower = name;
  // tolower is undefined for negative values, which a plain char can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  int8_t place = FindEffect(lower.c_str());
  if (place < 0) throw std::invalid_argument("no effect is called '" + name + "'");
  return place;
}

std::vector<std::pair<std::string, std::string>> EffectChoices() {
  std::vector<std::pair<std::string, std::string>> choices;
  for (int i = 0; i < EffectCount; ++i) choices.emplace_back(Effects[i].name, std::to_string(i));
  std::sort(choices.begin(), choices.end());
  return choices;
}

std::string EffectNameList(const std::string& separator) {
  std::string list;
  for (const auto& [name, place] : EffectChoices()) list += (list.empty() ? "" : separator) + name;
  return list;
}

namespace {

// A time the clock can hold; anything else would wrap or be undefined when
// turned into a count.
double Checked(double seconds) {
  // NaN fails both comparisons and so reaches the throw.
  if (seconds >= 0 && seconds <= kMaxSeconds) return seconds;
  char buf[96];
  std::snprintf(buf, sizeof buf, "a time of %g s is not in 0..%.0f seconds", seconds, kMaxSeconds);
  throw UsageError(buf);
}

}  // namespace

uint64_t SecondsToTicks(double seconds) { return uint64_t(std::floor(Checked(seconds) * double(kTicksPerSecond))); }

uint64_t SecondsToRetraces(double seconds) {
  // The division is done in doubles to keep the fraction: 2.5 retraces become 3.
  return uint64_t(std::llround(Checked(seconds) * double(kTicksPerSecond) / double(kTicksPerRetrace)));
}

}  // namespace yex
