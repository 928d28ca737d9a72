// What a run of the intro can be asked for, whatever shows it.
#ifndef YEX_PC_OPTIONS_H
#define YEX_PC_OPTIONS_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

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
  std::string info;                   // --info FILE, empty for the built-in screen
  bool verbose = false;               // --verbose: notes on the picture and the screen
};

// A machine configuration for the options, the intro's choices included; the
// time of day is the seed, or the local time now.
MachineConfig ConfigFor(const IntroOptions& options);

// Hundredths of a second since local midnight.
uint32_t LocalTimeOfDay();

// Seconds on the virtual clock as ticks, rounded down.
uint64_t SecondsToTicks(double seconds);
// A duration on the virtual clock as a count of retraces, to the nearest.
uint64_t SecondsToRetraces(double seconds);

}  // namespace yex

#endif
