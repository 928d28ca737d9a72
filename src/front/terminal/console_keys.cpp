/*
 * Turns key records into UTF-8, carrying a waiting first half of a pair, and whether the last
 * character was Escape, from one call to the next.
 */
#include "front/terminal/detail/console_keys.h"

#include "screen/cp437.h"

namespace yex::term {

namespace {

bool High(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool Low(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

}  // namespace

std::string ConsoleKeyBytes::Bytes(const ConsoleKey& key) {
  std::string out;
  // Returns before any state changes, so letting go of the Escape key does not clear afterEscape_.
  if (!key.down || key.unit == 0) return out;
  const char16_t u = key.unit;
  if (high_ != 0 && !Low(u)) out += '?';
  if (High(u)) {
    high_ = u;
    return out;
  }
  char32_t c = u;
  if (Low(u)) {
    if (high_ == 0) return out + '?';
    // In hex, D83D then DE00 gives 10000 + F400 + 200 = 1F600.
    c = 0x10000 + ((char32_t(high_) - 0xD800) << 10) + (u - 0xDC00);
  }
  high_ = 0;
  if (key.alt && !key.ctrl && !afterEscape_ && c != 0x1B) out += '\x1b';
  AppendUtf8(out, c);
  afterEscape_ = c == 0x1B;
  return out;
}

}  // namespace yex::term
