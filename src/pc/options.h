// What a run of the intro can be asked for, whatever shows it.
#ifndef YEX_PC_OPTIONS_H
#define YEX_PC_OPTIONS_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "pc/machine.h"

namespace yex {

// Options that cannot go together, found after parsing: exit code 2, as for
// any other wrong use of the command line.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct IntroOptions {
  Effect effect = Effect::Drawn;      // --effect, in place of the draw
  std::optional<int> blue;            // --blue 0..29, in place of the draw
  std::optional<uint32_t> seed;       // --seed: time of day at start, hundredths
  uint32_t heapBytes = 512 * 1024;    // --heap
  bool unpaced = false;               // --unpaced: wave frames back to back
  std::string picture;                // --picture FILE, empty for the built-in one
  bool quantize = false;              // --quantize: a PNG of any colours made into 16
  std::string info;                   // --info FILE, empty for the built-in screen
  bool verbose = false;               // --verbose: notes on the picture and the screen
};

// The effects by the names the command line gives them.
inline constexpr std::pair<const char*, Effect> kEffectNames[] = {{"trail", Effect::Trail}, {"wave", Effect::Wave}};

// The longest time a seconds option takes: about eleven and a half days,
// far inside the 64-bit tick counter (which would take some 23,000 years
// to fill).
inline constexpr double kMaxSeconds = 1'000'000;

// A machine configuration for the options, the intro's choices included; the
// time of day is the seed, or the local time now.
MachineConfig ConfigFor(const IntroOptions& options);

// Hundredths of a second since local midnight.
uint32_t LocalTimeOfDay();

// Seconds on the virtual clock as ticks, rounded down.
uint64_t SecondsToTicks(double seconds);
// A duration on the virtual clock as a count of retraces, to the nearest.
uint64_t SecondsToRetraces(double seconds);
// Both throw UsageError for a time outside 0..kMaxSeconds, or not a number.

}  // namespace yex

#endif
