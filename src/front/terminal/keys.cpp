#include "front/terminal/keys.h"

namespace yex::term {

namespace {

// Scan codes of the US layout for ASCII 32..126.
constexpr uint8_t kPrintableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  //  !"#$%&'()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 0-9:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // @A-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // P-Z[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // `a-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // p-z{|}~
};

constexpr uint16_t kEscape = 0x011B;

// The final byte (and number) of a CSI or SS3 sequence to a cursor or
// function key; Escape for one we do not know.
uint16_t KeystrokeForSequence(const uint8_t* s, int n) {
  uint8_t final = s[n - 1];
  int number = 0;
  for (int i = 2; i < n - 1 && s[i] >= '0' && s[i] <= '9'; ++i) number = number * 10 + (s[i] - '0');
  switch (final) {
    case 'A': return 0x4800;
    case 'B': return 0x5000;
    case 'C': return 0x4D00;
    case 'D': return 0x4B00;
    case 'H': return 0x4700;
    case 'F': return 0x4F00;
    case 'P': return 0x3B00;
    case 'Q': return 0x3C00;
    case 'R': return 0x3D00;
    case 'S': return 0x3E00;
    case 'Z': return 0x0F00;  // Shift-Tab
    case '~':
      switch (number) {
        case 1: case 7: return 0x4700;
        case 2: return 0x5200;
        case 3: return 0x5300;
        case 4: case 8: return 0x4F00;
        case 5: return 0x4900;
        case 6: return 0x5100;
        case 11: return 0x3B00;
        case 12: return 0x3C00;
        case 13: return 0x3D00;
        case 14: return 0x3E00;
        case 15: return 0x3F00;
        case 17: return 0x4000;
        case 18: return 0x4100;
        case 19: return 0x4200;
        case 20: return 0x4300;
        case 21: return 0x4400;
        case 23: return 0x8500;
        case 24: return 0x8600;
        default: return kEscape;
      }
    default: return kEscape;
  }
}

}  // namespace

uint16_t KeystrokeForAscii(uint8_t ch) {
  switch (ch) {
    case 0x1B: return kEscape;
    case 0x0D: return 0x1C0D;
    case 0x0A: return 0x1C0A;
    case 0x09: return 0x0F09;
    case 0x08: return 0x0E08;
    case 0x7F: return 0x0E08;  // the Backspace key of most terminals
    case 0x00: return 0x0300;  // Ctrl-@
    default: break;
  }
  if (ch >= 32 && ch <= 126) return uint16_t(kPrintableScan[ch - 32] << 8 | ch);
  if (ch >= 1 && ch <= 26) return uint16_t(kPrintableScan['a' + ch - 1 - 32] << 8 | ch);  // Ctrl-letter
  if (ch >= 28 && ch <= 31) return uint16_t(kPrintableScan[ch + 64 - 32] << 8 | ch);     // Ctrl-\ ] ^ _
  return uint16_t(ch);
}

std::optional<uint16_t> KeyDecoder::Finish(uint16_t keystroke) {
  length_ = 0;
  utf8Left_ = 0;
  return keystroke;
}

std::optional<uint16_t> KeyDecoder::Skip(Answer answer) {
  length_ = 0;
  answer_ = answer;
  return std::nullopt;
}

void KeyDecoder::SkipAnswer(uint8_t byte) {
  switch (answer_) {
    case Answer::Csi:
      if (byte >= 0x40 && byte <= 0x7E) answer_ = Answer::None;
      break;
    case Answer::Apc:
      if (byte == 0x1B) answer_ = Answer::ApcEscape;
      break;
    case Answer::ApcEscape:
      answer_ = byte == '\\' ? Answer::None : byte == 0x1B ? Answer::ApcEscape : Answer::Apc;
      break;
    case Answer::None:
      break;
  }
}

std::optional<uint16_t> KeyDecoder::Feed(uint8_t byte) {
  if (answer_ != Answer::None) {
    SkipAnswer(byte);
    return std::nullopt;
  }
  if (length_ < int(sizeof bytes_)) bytes_[length_] = byte;
  ++length_;
  if (length_ > int(sizeof bytes_)) return Finish(kEscape);  // a runaway sequence
  const uint8_t first = bytes_[0];
  if (length_ == 1) {
    if (byte == 0x1B) return std::nullopt;
    if (byte >= 0xC0 && byte < 0xF8) {
      utf8Left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
      return std::nullopt;
    }
    // A character outside ASCII has no scan code we could know.
    return Finish(byte >= 0x80 ? uint16_t('?') : KeystrokeForAscii(byte));
  }
  if (first != 0x1B) {
    // The rest of a UTF-8 character.
    if ((byte & 0xC0) != 0x80 || --utf8Left_ == 0) return Finish(uint16_t('?'));
    return std::nullopt;
  }
  if (length_ == 2) {
    if (byte == '[' || byte == 'O') return std::nullopt;
    if (byte == '_') return Skip(Answer::Apc);
    // Alt with a key: its scan code and no character, as the BIOS gives it.
    if (byte >= 32 && byte <= 126) return Finish(uint16_t(KeystrokeForAscii(byte) & 0xFF00));
    return Finish(kEscape);
  }
  if (bytes_[1] == 'O') return Finish(KeystrokeForSequence(bytes_, length_));
  // No key's sequence is private (<, =, >, ?): the device attributes and
  // the graphics attributes are.
  if (length_ == 3 && byte >= '<' && byte <= '?') return Skip(Answer::Csi);
  // CSI: parameters and intermediates until a final byte 0x40..0x7E; the
  // window's size in pixels ends in t.
  if (byte == 't') return Skip(Answer::None);
  if (byte >= 0x40 && byte <= 0x7E) return Finish(KeystrokeForSequence(bytes_, length_));
  return std::nullopt;
}

std::optional<uint16_t> KeyDecoder::Timeout() {
  answer_ = Answer::None;
  if (length_ == 0) return std::nullopt;
  if (bytes_[0] == 0x1B && length_ == 1) return Finish(kEscape);
  return Finish(bytes_[0] == 0x1B ? kEscape : uint16_t('?'));
}

}  // namespace yex::term
