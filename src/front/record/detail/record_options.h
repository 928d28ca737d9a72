// What the subcommands that run on the virtual clock are asked for:
// `yexintro record` and `yexintro dump`.
#ifndef YEX_FRONT_RECORD_DETAIL_RECORD_OPTIONS_H
#define YEX_FRONT_RECORD_DETAIL_RECORD_OPTIONS_H

#include <optional>
#include <string>

#include "pc/options.h"

namespace yex {

// What `yexintro record` is asked for; a raw recording uses --out, the
// times and the duration.
struct RecordOptions {
  std::string out;                 // --out: a path, or "-" for standard output
  std::string format;              // --format; empty: from the extension of --out
  std::string framesDir;           // --frames DIR: every retrace as a PNG
  double keyAt = 5.0;              // --key-at, seconds on the virtual clock
  std::optional<double> breakAt;   // --break-at: a Ctrl-Break at that time
  std::optional<double> at;        // --at: the time of a PNG still
  double holdText = 3.0;           // --hold-text: seconds of the text screen
  std::optional<double> duration;  // --duration: the recording's length at most
  int scale = 1;                   // --scale: rgb24 frames N times as large
  std::optional<long> baud;        // --baud: the line's speed of an ANSI stream (0: no limit)
  std::string charset;             // --charset of an ANSI stream: cp437 (default) or utf-8
};

struct DumpOptions {
  int effect = kDrawnEffect;  // required: always given
  long frames = 0;
  std::optional<int> blue;
  std::string out;
};

}  // namespace yex

#endif
