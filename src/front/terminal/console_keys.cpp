#include "front/terminal/detail/console_keys.h"

namespace yex::term {

namespace {

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool High(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool Low(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

}  // namespace

std::string ConsoleKeyBytes::Bytes(const ConsoleKey& key) {
  std::string out;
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
    c = 0x10000 + ((char32_t(high_) - 0xD800) << 10) + (u - 0xDC00);
  }
  high_ = 0;
  if (key.alt && !key.ctrl && !afterEscape_ && c != 0x1B) out += '\x1b';
  AppendUtf8(c, out);
  afterEscape_ = c == 0x1B;
  return out;
}

}  // namespace yex::term
