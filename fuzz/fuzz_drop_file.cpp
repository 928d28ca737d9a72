// libFuzzer target: the drop file a board writes for the door (DOOR32.SYS,
// yex::door::ParseDoor32), on any bytes. It must either be refused with a
// DropFileError whose message is one line of printable text (it goes to
// standard error as it is), or give a connection the door can use.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "front/door/detail/dropfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    yex::door::DropFile d = yex::door::ParseDoor32(text);
    if (int(d.link) < 0 || int(d.link) > 2) std::abort();
    // -1 is standard input and output; anything below that is no descriptor.
    if (d.link != yex::door::Link::Local && d.handle < -1) std::abort();
    if (d.baud < 0) std::abort();
    for (const std::string* line : {&d.board, &d.userName, &d.emulation}) {
      if (line->find('\n') != std::string::npos) std::abort();
    }
  } catch (const yex::door::DropFileError& e) {
    const std::string_view message = e.what();
    if (message.empty()) std::abort();
    for (char c : message) {
      if (uint8_t(c) < 0x20 || c == 0x7F) std::abort();
    }
  }
  return 0;
}
