// yexintro door: the intro as a door a bulletin board starts for a caller.
#ifndef YEX_FRONT_DOOR_DOOR_HOST_H
#define YEX_FRONT_DOOR_DOOR_HOST_H

#include <string>

#include <CLI/CLI.hpp>

#include "pc/options.h"

namespace yex {

struct DoorOptions {
  std::string dropFile;          // DOOR32.SYS, or its node directory; none: standard input and output
  long baud = -1;                // --baud; -1: the drop file's
  std::string palette = "auto";  // --palette auto|on|off
  std::string telnet = "auto";   // --telnet auto|on|off
  std::string charset;           // --charset cp437|utf-8; empty: the drop file's, or code page 437
  double idleSeconds = 300;      // --idle
  double pauseSeconds = 30;      // --pause
};

// The `door` subcommand and its options; the intro's options may follow it.
CLI::App* AddDoorCommand(CLI::App& app, DoorOptions& options);

// Runs the intro for the caller; returns the exit code. A drop file or line
// that cannot be used is a UsageError.
int RunDoor(const IntroOptions& intro, const DoorOptions& options);

}  // namespace yex

#endif
