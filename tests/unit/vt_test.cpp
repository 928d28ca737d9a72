// The terminal's bytes into tokens (vt::Tokenizer), and the keystrokes the
// door and the terminal front end make of the same keys.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "front/door/detail/keys.h"
#include "front/terminal/detail/keys.h"
#include "vt/keystrokes.h"
#include "vt/tokenizer.h"

namespace {

using yex::vt::Token;

// A token as a test names it: its kind, its bytes, and for a sequence or a
// string its parameters and final byte.
struct Seen {
  Token::Kind kind;
  std::string raw;
  std::string params = {};
  char final = 0;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) { *os << int(s.kind) << " \"" << s.raw << "\" [" << s.params << "]"; }

Seen Of(const Token& t) {
  const bool named = t.kind == Token::Csi || t.kind == Token::Ss3 || t.kind == Token::String;
  return {t.kind, std::string(t.raw), named ? std::string(t.params) : "", named ? char(t.final) : char(0)};
}

std::vector<Seen> ByteByByte(const std::string& bytes, bool utf8, bool flush) {
  yex::vt::Tokenizer tokenizer(utf8);
  std::vector<Seen> seen;
  for (char c : bytes) {
    for (const Token& t : tokenizer.Feed(uint8_t(c))) seen.push_back(Of(t));
  }
  if (flush) {
    if (std::optional<Token> t = tokenizer.Flush()) seen.push_back(Of(*t));
    EXPECT_FALSE(tokenizer.Pending());
  }
  return seen;
}

struct TokenCase {
  const char* name;
  std::string bytes;
  bool utf8;
  bool flush;  // silence after the bytes
  std::vector<Seen> tokens;
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

class TokenizerTest : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerTest, CutsTheBytesIntoTokens) {
  const TokenCase& c = GetParam();
  EXPECT_EQ(ByteByByte(c.bytes, c.utf8, c.flush), c.tokens);
  // At once, the same tokens.
  if (!c.flush) {
    yex::vt::Tokenizer tokenizer(c.utf8);
    std::vector<Seen> seen;
    tokenizer.Feed(c.bytes, [&](const Token& t) { seen.push_back(Of(t)); });
    EXPECT_EQ(seen, c.tokens);
  }
}

const std::string kLong(yex::vt::Tokenizer::kMaxLength - 1, '1');  // 2 + this is one byte too long

INSTANTIATE_TEST_SUITE_P(
    Bytes, TokenizerTest,
    testing::Values(
        TokenCase{"text", "a\r", true, false, {{Token::Text, "a"}, {Token::Text, "\r"}}},
        TokenCase{"utf8_character", "\xE2\x82\xAC!", true, false, {{Token::Text, "\xE2\x82\xAC"}, {Token::Text, "!"}}},
        TokenCase{"cp437_bytes", "\xE2\x82", false, false, {{Token::Text, "\xE2"}, {Token::Text, "\x82"}}},
        TokenCase{"utf8_cut_off", "\xC3x", true, false, {{Token::Broken, "\xC3"}, {Token::Text, "x"}}},
        TokenCase{"csi", "\x1b[1;5C", true, false, {{Token::Csi, "\x1b[1;5C", "1;5", 'C'}}},
        TokenCase{"private_csi", "\x1b[?62;c", true, false, {{Token::Csi, "\x1b[?62;c", "?62;", 'c'}}},
        TokenCase{"ss3", "\x1bOP", true, false, {{Token::Ss3, "\x1bOP", "", 'P'}}},
        TokenCase{"alt_key", "\x1bx", true, false, {{Token::Escape, "\x1bx"}}},
        TokenCase{"escape_twice", "\x1b\x1b", true, true, {{Token::Escape, "\x1b"}, {Token::Escape, "\x1b"}}},
        TokenCase{"osc_bel",
                  "\x1b]4;1;rgb:aa/00/00\x07",
                  true,
                  false,
                  {{Token::String, "\x1b]4;1;rgb:aa/00/00\x07", "4;1;rgb:aa/00/00"}}},
        TokenCase{"apc_st", "\x1b_Gi=31;OK\x1b\\", true, false, {{Token::String, "\x1b_Gi=31;OK\x1b\\", "Gi=31;OK"}}},
        // A string cut off by another escape: that escape begins anew.
        TokenCase{"string_cut_off",
                  "\x1b]4;1\x1b[A",
                  true,
                  false,
                  {{Token::Broken, "\x1b]4;1"}, {Token::Csi, "\x1b[A", "", 'A'}}},
        // A control in a sequence cuts it off and is read afresh.
        TokenCase{"csi_cut_off", "\x1b[1\r", true, false, {{Token::Broken, "\x1b[1"}, {Token::Text, "\r"}}},
        // Past the limit, what follows is read afresh.
        TokenCase{"too_long",
                  "\x1b[" + kLong + "xy",
                  true,
                  false,
                  {{Token::TooLong, "\x1b[" + kLong}, {Token::Text, "x"}, {Token::Text, "y"}}},
        TokenCase{"string_too_long_at_its_end",
                  "\x1b]" + std::string(kLong.size() - 1, 'z') + "\x1b\\",
                  true,
                  false,
                  {{Token::TooLong, "\x1b]" + std::string(kLong.size() - 1, 'z') + "\x1b"}, {Token::Text, "\\"}}},
        // Silence: a lone Escape is one, an Alt with a string's introducer
        // one too, anything else held is cut off.
        TokenCase{"lone_escape", "\x1b", true, true, {{Token::Escape, "\x1b"}}},
        TokenCase{"alt_p", "\x1bP", true, true, {{Token::Escape, "\x1bP"}}},
        TokenCase{"csi_at_silence", "\x1b[1", true, true, {{Token::Broken, "\x1b[1"}}}),
    [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

// The door and the terminal front end make the same keystrokes of the same
// keys, as the BIOS holds them.
TEST(Keystrokes, TheDoorAndTheTerminalAgree) {
  struct Case {
    std::string bytes;
    uint16_t keystroke;
  };
  for (const Case& c : {Case{"a", 0x1E61}, Case{"Q", 0x1051}, Case{"\r", 0x1C0D}, Case{"\x7f", 0x0E08},
                        Case{"\x1b[A", 0x4800}, Case{"\x1b[6~", 0x5100}, Case{"\x1bOQ", 0x3C00},
                        Case{"\x1b[24~", 0x8600}, Case{"\x1bx", 0x2D00}, Case{"\xC3\xA9", 0x003F}}) {
    yex::term::KeyDecoder terminal;
    yex::door::KeyReader door(true);
    std::optional<uint16_t> fromTerminal;
    yex::door::Input fromDoor;
    for (char ch : c.bytes) {
      if (auto k = terminal.Feed(uint8_t(ch))) fromTerminal = k;
      if (auto in = door.Feed(uint8_t(ch)); in.kind != yex::door::Input::None) fromDoor = in;
    }
    EXPECT_EQ(fromTerminal, std::optional<uint16_t>(c.keystroke)) << c.bytes;
    EXPECT_EQ(fromDoor.kind, yex::door::Input::Key) << c.bytes;
    EXPECT_EQ(fromDoor.keystroke, c.keystroke) << c.bytes;
  }
}

}  // namespace
