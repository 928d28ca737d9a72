#include "vt/keystrokes.h"

namespace yex::vt {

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

// A CSI or SS3 sequence's final byte (and first number) to a cursor or
// function key; Escape for one we do not know.
uint16_t KeystrokeForSequence(std::string_view params, uint8_t final) {
  int number = 0;
  for (size_t i = 0; i < params.size() && params[i] >= '0' && params[i] <= '9' && number < 1000; ++i) {
    number = number * 10 + (params[i] - '0');
  }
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
        case 1:
        case 7: return 0x4700;
        case 2: return 0x5200;
        case 3: return 0x5300;
        case 4:
        case 8: return 0x4F00;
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
        default: return kEscapeKey;
      }
    default: return kEscapeKey;
  }
}

}  // namespace

uint16_t KeystrokeForAscii(uint8_t ch) {
  switch (ch) {
    case 0x1B: return kEscapeKey;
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
  if (ch >= 28 && ch <= 31) return uint16_t(kPrintableScan[ch + 64 - 32] << 8 | ch);      // Ctrl-\ ] ^ _
  return uint16_t(ch);
}

std::optional<uint16_t> KeystrokeFor(const Token& token) {
  switch (token.kind) {
    case Token::Text:
      if (token.raw.size() == 1 && uint8_t(token.raw[0]) < 0x80) return KeystrokeForAscii(uint8_t(token.raw[0]));
      return uint16_t('?');
    case Token::Escape:
      if (token.final >= 32 && token.final <= 126) return uint16_t(KeystrokeForAscii(token.final) & 0xFF00);
      return kEscapeKey;
    case Token::Csi:
      // No key's sequence is private: the device attributes and the
      // graphics attributes are; the window's size in pixels ends in t.
      if (token.Private() || token.final == 't') return std::nullopt;
      return KeystrokeForSequence(token.params, token.final);
    case Token::Ss3: return KeystrokeForSequence(token.params, token.final);
    case Token::String:
    case Token::Broken:
    case Token::TooLong: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace yex::vt
