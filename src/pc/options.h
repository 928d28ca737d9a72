// What a run of the intro can be asked for, whatever shows it.
#ifndef YEX_PC_OPTIONS_H
#define YEX_PC_OPTIONS_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pc/machine.h"

namespace yex {

// Options that cannot go together, found after parsing: exit code 2, as for
// any other wrong use of the command line.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An effect is its place in the logic's table (effects/effects.h), by
// which a run is asked for it; kDrawnEffect leaves it to the draw.
inline constexpr int kDrawnEffect = -1;

// The user's picture and information screen as main read them (--picture,
// --info), in the layouts the intro draws; empty for the built-in ones.
struct IntroArt {
  std::vector<uint8_t> picture;
  bool pictureScreenLayout = false;  // ScreenPictureData's layout, not PictureData's
  std::vector<uint8_t> info;         // InfoScreenData's layout
};

struct IntroOptions {
  int effect = kDrawnEffect;        // --effect, in place of the draw
  std::optional<int> blue;          // --blue 0..29, in place of the draw
  std::optional<uint32_t> seed;     // --seed: time of day at start, hundredths
  uint32_t heapBytes = 512 * 1024;  // --heap
  bool unpaced = false;             // --unpaced: wave frames back to back
  std::string picture;              // --picture FILE, empty for the built-in one
  bool quantize = false;            // --quantize: a PNG of any colours made into 16
  std::string info;                 // --info FILE, empty for the built-in screen
  bool verbose = false;             // --verbose: notes on the picture and the screen
  IntroArt art;                     // what --picture and --info were read into
};

// The place of the effect called `name`, in any case; std::invalid_argument
// when there is none.
int EffectNamed(const std::string& name);
// The effects' names in alphabetical order, each paired with its place
// written out, for the command line's cli::NameOf.
std::vector<std::pair<std::string, std::string>> EffectChoices();
// The names in that order between separators: "trail|wave".
std::string EffectNameList(const std::string& separator = "|");

// The longest time a seconds option takes: about eleven and a half days,
// far inside the 64-bit tick counter (which would take some 23,000 years
// to fill).
inline constexpr double kMaxSeconds = 1'000'000;

// A machine configuration for the options, the intro's choices included; the
// time of day is the seed, or the local time now. The user's art stays in
// `options`, which must outlive the machine.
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
