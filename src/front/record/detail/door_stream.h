// The door's stream as a file: the bytes `yexintro door` would send a BBS
// terminal for one caller who presses a key at the usual time, at the
// line's speed, on the virtual clock. A board that shows files instead of
// running doors shows it with its display command as an ANSI animation,
// which plays at the speed of the line as the door does: the frames a line
// of that speed has no time for are dropped, as in the door.
#ifndef YEX_FRONT_RECORD_DETAIL_DOOR_STREAM_H
#define YEX_FRONT_RECORD_DETAIL_DOOR_STREAM_H

#include <string>

#include "pc/options.h"

namespace yex {

struct DoorStreamOptions {
  double keyAt = 5.0;  // the key that ends the effect, in seconds
  long baud = 38400;   // the line's speed; 0 for no limit
  bool utf8 = false;   // UTF-8 and 24-bit colour; code page 437 and the 16 colours otherwise
};

struct DoorStream {
  std::string bytes;
  int exitCode = 0;
  std::string runtimeOutput;  // the program's own report, which the stream holds too
  uint64_t framesBegun = 0, framesShown = 0;
};

// Runs the intro on the virtual clock and keeps what the door would send.
// Throws Interrupted when a signal asked the recording to stop.
DoorStream MakeDoorStream(const IntroOptions& intro, const DoorStreamOptions& options);

}  // namespace yex

#endif
