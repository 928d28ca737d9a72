// Windows: the door (its socket, its standard input and output as the
// caller's line) is not ported yet. Asked for, it says so.
#include <cstdio>

#include "front/door/door_host.h"

namespace yex {

int RunDoor(const IntroOptions&, const DoorOptions&) {
  std::fprintf(stderr, "yexintro: the door is not available on Windows yet\n");
  return 2;
}

}  // namespace yex
