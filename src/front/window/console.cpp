/*
 * Counts a console as present when standard output is a terminal.
 */
#include "front/window/detail/console.h"

#include <unistd.h>

namespace yex {

StartingConsole::StartingConsole() : present_(isatty(STDOUT_FILENO) != 0) {}

StartingConsole::~StartingConsole() = default;

}  // namespace yex
