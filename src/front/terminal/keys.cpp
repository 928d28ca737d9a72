#include "front/terminal/detail/keys.h"

namespace yex::term {

namespace {

// The beginning of an answer: a string, or a private CSI sequence.
bool AnAnswer(std::string_view raw) {
  if (raw.size() < 3 || raw[0] != '\x1b') return false;
  if (raw[1] == '[') return raw[2] >= '<' && raw[2] <= '?';
  return raw[1] != 'O';
}

std::optional<uint16_t> KeyOf(const vt::Token& token) {
  switch (token.kind) {
    // A character cut off is one we could not name; a sequence cut off or
    // run away was a key we do not know, an answer cut off none.
    case vt::Token::Broken:
      if (token.raw[0] != '\x1b') return uint16_t('?');
      if (AnAnswer(token.raw)) return std::nullopt;
      return vt::kEscapeKey;
    case vt::Token::TooLong: return vt::kEscapeKey;
    default: return vt::KeystrokeFor(token);
  }
}

}  // namespace

std::optional<uint16_t> KeyDecoder::Feed(uint8_t byte) {
  for (const vt::Token& token : tokens_.Feed(byte)) {
    if (std::optional<uint16_t> key = KeyOf(token)) return key;
  }
  return std::nullopt;
}

std::optional<uint16_t> KeyDecoder::Timeout() {
  std::optional<vt::Token> token = tokens_.Flush();
  if (!token) return std::nullopt;
  return KeyOf(*token);
}

}  // namespace yex::term
