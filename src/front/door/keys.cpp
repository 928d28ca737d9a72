#include "front/door/keys.h"

namespace yex::door {

namespace {

constexpr uint16_t kEscapeKey = 0x011B;
// A cursor or function key: the door only needs to know a key was pressed,
// and a PC would give it a scan code and no character.
constexpr uint16_t kSpecialKey = 0x4800;
constexpr uint16_t kUnknownCharacter = '?';

}  // namespace

uint16_t KeystrokeFor(uint8_t byte) {
  switch (byte) {
    case 0x0D: return 0x1C0D;
    case 0x0A: return 0x1C0A;
    case 0x1B: return kEscapeKey;
    case 0x09: return 0x0F09;
    case 0x08:
    case 0x7F: return 0x0E08;
    case 0x00: return 0x0300;
    default: return byte;
  }
}

Input KeyReader::Reset(Input input) {
  state_ = State::Ground;
  length_ = 0;
  utf8Left_ = 0;
  text_.clear();
  return input;
}

Input KeyReader::FinishCsi(uint8_t final) {
  // Attribute reports begin with ?, = or > and end in c; keys never do.
  if (final == 'c' && !text_.empty() && (text_[0] == '?' || text_[0] == '=' || text_[0] == '>')) {
    Input reply{Input::DeviceReply, 0, text_};
    return Reset(reply);
  }
  return Reset(Input{Input::Key, kSpecialKey, {}});
}

// Strings end in BEL or ESC \\; of them only an OSC 4 is an answer we asked for.
Input KeyReader::FinishString() {
  if (osc_ && text_.rfind("4;", 0) == 0) {
    Input reply{Input::PaletteReply, 0, text_};
    return Reset(reply);
  }
  return Reset({});
}

Input KeyReader::Feed(uint8_t byte) {
  // Ctrl-C is the break wherever it comes, even inside a sequence it cuts
  // off (telnet's Interrupt Process arrives as one).
  if (byte == 0x03) return Reset(Input{Input::Break, 0, {}});
  ++length_;
  switch (state_) {
    case State::Ground:
      length_ = 0;
      if (byte == 0x1B) {
        state_ = State::Escape;
        return {};
      }
      if (utf8_ && byte >= 0xC0 && byte < 0xF8) {
        state_ = State::Utf8;
        utf8Left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        return {};
      }
      // A byte above 0x7F from a UTF-8 caller that begins nothing is not a
      // character we can name; from a CP437 caller it is its character.
      if (utf8_ && byte >= 0x80) return Input{Input::Key, kUnknownCharacter, {}};
      return Input{Input::Key, KeystrokeFor(byte), {}};
    case State::Utf8:
      if ((byte & 0xC0) != 0x80) {
        // A broken character is dropped; this byte begins anew.
        Reset({});
        return Feed(byte);
      }
      if (--utf8Left_ == 0) return Reset(Input{Input::Key, kUnknownCharacter, {}});
      return {};
    case State::Escape:
      if (byte == '[') {
        state_ = State::Csi;
        return {};
      }
      if (byte == 'O') {
        state_ = State::Ss3;
        return {};
      }
      if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
        state_ = State::String;
        osc_ = byte == ']';
        return {};
      }
      if (byte == 0x1B) {  // Escape pressed twice: the first is a key of its own
        length_ = 0;
        return Input{Input::Key, kEscapeKey, {}};
      }
      // Alt with a key.
      return Reset(Input{Input::Key, byte >= 0x20 && byte < 0x7F ? uint16_t(byte) : kEscapeKey, {}});
    case State::Ss3:
      return Reset(Input{Input::Key, kSpecialKey, {}});
    case State::Csi:
      if (byte >= 0x40 && byte <= 0x7E) return FinishCsi(byte);
      if (byte < 0x20 || byte > 0x7E || length_ > kMaxSequence) return Reset({});  // not a sequence after all
      if (text_.size() < kMaxReplyText) text_ += char(byte);
      return {};
    case State::String:
      if (byte == 0x07) return FinishString();
      if (byte == 0x1B) {
        state_ = State::StringEscape;
        return {};
      }
      if (length_ > kMaxSequence) return Reset({});
      if (text_.size() < kMaxReplyText) text_ += char(byte);
      return {};
    case State::StringEscape:
      // ESC \ ends the string; any other escape ends it too, cut off.
      if (byte == '\\') return FinishString();
      Reset({});
      state_ = State::Escape;
      return Feed(byte);
  }
  return {};
}

Input KeyReader::Timeout() {
  if (state_ == State::Escape) return Reset(Input{Input::Key, kEscapeKey, {}});
  if (state_ == State::Utf8) return Reset(Input{Input::Key, kUnknownCharacter, {}});
  return Reset({});
}

}  // namespace yex::door
