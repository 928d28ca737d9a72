#include "vt/tokenizer.h"

namespace yex::vt {

namespace {

constexpr std::string_view kLoneEscape = "\x1b";

bool StringIntroducer(uint8_t byte) { return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X'; }

}  // namespace

void Tokenizer::Emit(Tokens& out, Token::Kind kind, size_t paramsFrom, size_t paramsTo, uint8_t final) {
  Token& t = out.tokens_[out.count_++];
  t.kind = kind;
  t.raw = raw_;
  t.introducer = raw_.size() >= 2 && raw_[0] == '\x1b' ? uint8_t(raw_[1]) : 0;
  t.final = final;
  t.params = paramsTo > paramsFrom ? t.raw.substr(paramsFrom, paramsTo - paramsFrom) : std::string_view();
  state_ = State::Ground;
}

// The first `length` bytes held are a token cut off; they are kept apart
// while the next one begins.
void Tokenizer::CutOff(Tokens& out, size_t length) {
  raw_.resize(length);
  raw_.swap(cut_);
  Token& t = out.tokens_[out.count_++];
  t = Token{};
  t.kind = Token::Broken;
  t.raw = cut_;
  t.introducer = cut_.size() >= 2 && cut_[0] == '\x1b' ? uint8_t(cut_[1]) : 0;
  raw_.clear();
  state_ = State::Ground;
}

void Tokenizer::Ground(uint8_t byte, Tokens& out) {
  raw_.assign(1, char(byte));
  if (byte == 0x1B) {
    state_ = State::Escape;
  } else if (utf8_ && byte >= 0xC0 && byte < 0xF8) {
    state_ = State::Utf8;
    utf8Left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
  } else {
    // A byte above 0x7F that begins no UTF-8 character is one of its own.
    Emit(out, Token::Text);
  }
}

// raw_ holds the ESC.
void Tokenizer::AfterEscape(uint8_t byte, Tokens& out) {
  if (byte == 0x1B) {
    // Escape twice: the first is a key of its own, the second begins anew.
    Token& t = out.tokens_[out.count_++];
    t = Token{};
    t.kind = Token::Escape;
    t.raw = kLoneEscape;
    return;
  }
  raw_ += char(byte);
  if (byte == '[') {
    state_ = State::Csi;
  } else if (byte == 'O') {
    state_ = State::Ss3;
  } else if (StringIntroducer(byte)) {
    state_ = State::String;
  } else {
    Emit(out, Token::Escape, 0, 0, byte);
  }
}

void Tokenizer::Step(uint8_t byte, Tokens& out) {
  switch (state_) {
    case State::Ground: Ground(byte, out); return;
    case State::Utf8:
      if ((byte & 0xC0) != 0x80) {
        CutOff(out, raw_.size());
        Ground(byte, out);
        return;
      }
      raw_ += char(byte);
      if (--utf8Left_ == 0) Emit(out, Token::Text);
      return;
    case State::Escape: AfterEscape(byte, out); return;
    case State::Csi:
    case State::Ss3:
      if (byte >= 0x40 && byte <= 0x7E) {
        raw_ += char(byte);
        Emit(out, state_ == State::Csi ? Token::Csi : Token::Ss3, 2, raw_.size() - 1, byte);
      } else if (byte >= 0x20 && byte <= 0x3F) {
        raw_ += char(byte);  // a parameter or an intermediate
        if (raw_.size() > kMaxLength) Emit(out, Token::TooLong);
      } else {
        // A control or a byte above 0x7E is in no sequence: it cuts this one
        // off and is read afresh.
        CutOff(out, raw_.size());
        Ground(byte, out);
      }
      return;
    case State::String:
      raw_ += char(byte);
      if (raw_.size() > kMaxLength) {
        Emit(out, Token::TooLong);
      } else if (byte == 0x07) {
        Emit(out, Token::String, 2, raw_.size() - 1);
      } else if (byte == 0x1B) {
        state_ = State::StringEscape;
      }
      return;
    case State::StringEscape:
      if (byte == '\\') {
        raw_ += char(byte);
        Emit(out, Token::String, 2, raw_.size() - 2);
        return;
      }
      // Any other escape ends the string, cut off, and begins a sequence.
      CutOff(out, raw_.size() - 1);
      raw_.assign(1, char(0x1B));
      state_ = State::Escape;
      AfterEscape(byte, out);
      return;
  }
}

Tokens Tokenizer::Feed(uint8_t byte) {
  Tokens out;
  Step(byte, out);
  return out;
}

std::optional<Token> Tokenizer::Flush() {
  if (state_ == State::Ground) return std::nullopt;
  Tokens out;
  if (state_ == State::Escape) {
    Emit(out, Token::Escape);
  } else if (state_ == State::String && raw_.size() == 2) {
    Emit(out, Token::Escape, 0, 0, uint8_t(raw_[1]));
  } else {
    CutOff(out, raw_.size());
  }
  return out.tokens_[0];
}

void Tokenizer::Reset() {
  state_ = State::Ground;
  raw_.clear();
}

}  // namespace yex::vt
