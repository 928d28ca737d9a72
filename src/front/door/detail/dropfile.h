// DOOR32.SYS, the drop file a board writes for a 32-bit door: how the caller
// is connected, at what speed, and who they are.
//
//   line 1   connection type: 0 local, 1 serial, 2 telnet
//   line 2   the connection's handle (on Linux a file descriptor the door
//            inherits: a socket for telnet), or -1 for a door the board
//            runs on standard input and output
//   line 3   baud rate
//   line 4   the board's software and version
//   line 5   the user's record number
//   line 6   the user's real name
//   line 7   the user's handle
//   line 8   the user's security level
//   line 9   minutes the user has left
//   line 10  emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max graphics;
//            boards that know the caller's character set write it here too
//   line 11  node number
//
// Lines may end in CR LF or LF; only the first three are required.
#ifndef YEX_FRONT_DOOR_DETAIL_DROPFILE_H
#define YEX_FRONT_DOOR_DETAIL_DROPFILE_H

#include <stdexcept>
#include <string>
#include <string_view>

namespace yex::door {

enum class Link { Local = 0, Serial = 1, Telnet = 2 };

struct DropFile {
  Link link = Link::Local;
  int handle = -1;  // -1: standard input and output
  long baud = 0;
  std::string board;
  std::string userName;  // the real name, or the handle when there is none
  int minutesLeft = -1;
  std::string emulation;
  bool utf8 = false;  // the emulation line names UTF-8
};

// A drop file that cannot be used: the message says which line and why.
struct DropFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

DropFile ParseDoor32(std::string_view text);

// The drop file at `path`. A directory is a node directory, searched for
// door32.sys and DOOR32.SYS; a file that is not there is looked for under
// the other case of its name, since boards on Linux write it in lower case.
std::string FindDropFile(const std::string& path);
DropFile ReadDropFile(const std::string& path);

}  // namespace yex::door

#endif
