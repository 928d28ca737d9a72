#include "front/door/detail/keys.h"

#include "vt/keystrokes.h"

namespace yex::door {

Input KeyReader::Take(const vt::Token& token) const {
  switch (token.kind) {
    case vt::Token::Text:
      // From a CP437 caller a byte above 0x7F is its character.
      if (!utf8_ && uint8_t(token.raw[0]) >= 0x80) return Input{Input::Key, uint8_t(token.raw[0]), {}};
      break;
    case vt::Token::Csi:
      // Attribute reports begin with ?, = or > and end in c; keys never do.
      if (token.final == 'c' && !token.params.empty() &&
          (token.params[0] == '?' || token.params[0] == '=' || token.params[0] == '>')) {
        return Input{Input::DeviceReply, 0, std::string(token.params.substr(0, kMaxReplyText))};
      }
      break;
    case vt::Token::String:
      // Of the strings only an OSC 4 is an answer we asked for.
      if (token.introducer == ']' && token.params.substr(0, 2) == "4;") {
        return Input{Input::PaletteReply, 0, std::string(token.params.substr(0, kMaxReplyText))};
      }
      return {};
    default: break;
  }
  // A character cut off, a sequence cut off or run away: dropped.
  if (std::optional<uint16_t> key = vt::KeystrokeFor(token)) return Input{Input::Key, *key, {}};
  return {};
}

Input KeyReader::Feed(uint8_t byte) {
  // Ctrl-C is the break wherever it comes, even inside a sequence it cuts
  // off (telnet's Interrupt Process arrives as one).
  if (byte == 0x03) {
    tokens_.Reset();
    return Input{Input::Break, 0, {}};
  }
  Input got;
  for (const vt::Token& token : tokens_.Feed(byte)) {
    Input in = Take(token);
    if (got.kind == Input::None) got = std::move(in);
  }
  return got;
}

Input KeyReader::Timeout() {
  std::optional<vt::Token> token = tokens_.Flush();
  return token ? Take(*token) : Input{};
}

}  // namespace yex::door
