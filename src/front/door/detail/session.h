// One caller's session: the intro on the Machine's clock (the real one for
// a caller), its frames and its text to the caller's line, the caller's keys
// to the intro. The session's time is the Machine's: its deadlines and its
// report are read from that clock, and its waits on the line are a
// LineWait's.
//
// The intro runs on the calling thread; the line has a thread of its own,
// which reads the caller's bytes as they come (a key reaches the intro at
// once, however busy the line is) and sends the newest frame as fast as the
// line's budget allows, dropping the ones it had no time for. A caller who
// hangs up ends the intro at its next frame or character.
#ifndef YEX_FRONT_DOOR_DETAIL_SESSION_H
#define YEX_FRONT_DOOR_DETAIL_SESSION_H

#include <cstdint>
#include <memory>

#include "front/door/detail/line.h"
#include "front/door/detail/line_wait.h"
#include "pc/options.h"

namespace yex::door {

enum class PaletteChoice { Auto, On, Off };
// Whether the door speaks telnet: from the start, never, or once the caller
// does (a line the board bridges, having done telnet itself, carries none).
enum class TelnetChoice { Auto, On, Off };

struct SessionSetup {
  TelnetChoice telnet = TelnetChoice::Off;
  bool utf8 = false;                            // UTF-8 and 24-bit colour; code page 437 and 16 colours otherwise
  PaletteChoice palette = PaletteChoice::Auto;  // whether the door sets the terminal's colours
  long baud = 0;                                // the line's speed; 0 for no limit
  double idleSeconds = 300;   // no key for this long is as good as one; output stuck this long is a hang-up
  double probeSeconds = 1.0;  // how long to wait for the terminal to say what it is
  // Once the information screen is out, how long to wait for a key before
  // the session ends (0: not at all; the door's command waits 30 s).
  double pauseSeconds = 0;
  // Readable once the door is to end before its time (the board's signal):
  // what is on its way goes out whole, then the caller's colours, cursor
  // and SGR 0 are given back, and the session ends. -1 for none; the
  // session only watches it, and reads nothing from it.
  int stopFd = -1;
  // A caller gone while the intro does not end within a second ends the
  // process (a door's own process; never in tests).
  bool hardExit = false;
};

// What the session did, for tests and measurements.
struct SessionReport {
  int exitCode = 0;
  bool callerGone = false;
  bool idledOut = false;
  bool stopped = false;     // ended by stopFd
  bool paletteSet = false;  // the door set the terminal's colours
  uint64_t bytesSent = 0;
  uint64_t bytesRead = 0;
  size_t largestInputChunk = 0;  // the most of the caller's bytes held at once
  double keySeconds = -1;        // when the first key reached the intro, from the start
  uint64_t framesBegun = 0;      // frames the caller's screen was begun toward
  uint64_t framesShown = 0;      // and of them, those shown whole before the next
};

// Runs the whole intro for the caller on `line`; the exit code is the
// intro's (0, 255 after the break, 203 out of memory), or 1 when the caller
// hung up or the session was stopped before the intro's end.
SessionReport RunSession(Line& line, const IntroOptions& intro, const SessionSetup& setup);
// The same on `clock`, with `wait` for its waits on the line: the session's
// time, deadlines and report are on the Machine's clock.
SessionReport RunSession(Line& line, const IntroOptions& intro, const SessionSetup& setup, std::unique_ptr<Clock> clock,
                         LineWait& wait);

}  // namespace yex::door

#endif
