// A terminal's bytes, as it sends them, into tokens: characters, escape
// sequences (CSI, SS3, an Escape with one byte after it) and strings (OSC,
// DCS, APC, PM, SOS). A token is given at the byte that completes it and
// never later, so that a reader that stops after a key has read nothing
// past it. What the tokens mean (keys, answers) is each front end's.
#ifndef YEX_VT_TOKENIZER_H
#define YEX_VT_TOKENIZER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yex::vt {

struct Token {
  enum Kind : uint8_t {
    Text,     // one character: a byte, or a whole UTF-8 character
    Escape,   // ESC and a byte that begins no sequence (Alt with a key); ESC alone when `final` is 0
    Csi,      // ESC [ parameters final
    Ss3,      // ESC O final
    String,   // ESC ] P _ ^ or X, the string, then BEL or ESC backslash
    Broken,   // a character or sequence cut off by a byte that cannot be in it, or by silence
    TooLong,  // a sequence or string that ran past kMaxLength; what follows is read afresh
  };
  Kind kind = Text;
  uint8_t introducer = 0;   // the byte after ESC of a sequence or string ('[', 'O', ']', 'P', '_', '^', 'X')
  uint8_t final = 0;        // Escape: the byte after ESC; Csi, Ss3: the final byte
  std::string_view params;  // Csi, Ss3: between introducer and final; String: the string
  std::string_view raw;     // every byte of it, as it came

  // A private CSI sequence (< = > ? first): an answer, never a key.
  bool Private() const { return !params.empty() && params[0] >= '<' && params[0] <= '?'; }
};

inline bool operator==(const Token& a, const Token& b) {
  return a.kind == b.kind && a.introducer == b.introducer && a.final == b.final && a.params == b.params &&
         a.raw == b.raw;
}

// The tokens one byte completes: none, one, or a cut-off one and the one
// the byte that cut it off makes. They hold views into the tokenizer, valid
// until its next call.
class Tokens {
 public:
  const Token* begin() const { return tokens_; }
  const Token* end() const { return tokens_ + count_; }
  int size() const { return count_; }
  bool empty() const { return count_ == 0; }

 private:
  friend class Tokenizer;
  Token tokens_[2];
  int count_ = 0;
};

class Tokenizer {
 public:
  // Longer sequences and strings are garbage: no answer or key is so long.
  static constexpr size_t kMaxLength = 256;

  // `utf8`: bytes above 0x7F are UTF-8 characters; else each is one.
  explicit Tokenizer(bool utf8 = true) : utf8_(utf8) {
    raw_.reserve(kMaxLength + 1);
    cut_.reserve(kMaxLength + 1);
  }

  Tokens Feed(uint8_t byte);
  // Many bytes: `each` is called with every token, as Feed would give them.
  template <class Each>
  void Feed(std::string_view bytes, Each&& each);
  // Nothing came for a while: what is held is a token as it stands. An
  // Escape alone is the Escape key, and one with a string's introducer
  // after it Alt with that key; anything else held is Broken.
  std::optional<Token> Flush();
  // Forgets what is held.
  void Reset();
  // A token has begun and is not complete.
  bool Pending() const { return state_ != State::Ground; }

 private:
  enum class State : uint8_t { Ground, Utf8, Escape, Csi, Ss3, String, StringEscape };
  bool Plain(uint8_t byte) const { return byte != 0x1B && (byte < 0x80 || !utf8_); }
  void Step(uint8_t byte, Tokens& out);
  void Ground(uint8_t byte, Tokens& out);
  void AfterEscape(uint8_t byte, Tokens& out);
  void Emit(Tokens& out, Token::Kind kind, size_t paramsFrom = 0, size_t paramsTo = 0, uint8_t final = 0);
  void CutOff(Tokens& out, size_t length);

  bool utf8_;
  State state_ = State::Ground;
  int utf8Left_ = 0;
  std::string raw_;  // the token so far
  std::string cut_;  // a cut-off token's bytes, while the next is begun
};

template <class Each>
void Tokenizer::Feed(std::string_view bytes, Each&& each) {
  size_t i = 0;
  while (i < bytes.size()) {
    // A run of plain characters is tokens straight from the input.
    if (state_ == State::Ground) {
      while (i < bytes.size() && Plain(uint8_t(bytes[i]))) {
        Token t;
        t.raw = bytes.substr(i++, 1);
        each(static_cast<const Token&>(t));
      }
      if (i == bytes.size()) break;
    }
    for (const Token& t : Feed(uint8_t(bytes[i++]))) each(t);
  }
}

}  // namespace yex::vt

#endif
