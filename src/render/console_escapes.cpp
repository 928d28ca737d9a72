#include "render/console_escapes.h"

namespace yex {

// A terminal takes them as they are.
ConsoleEscapes::ConsoleEscapes() = default;
ConsoleEscapes::~ConsoleEscapes() = default;

}  // namespace yex
