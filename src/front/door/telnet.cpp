#include "front/door/detail/telnet.h"

namespace yex::door {

using namespace telnet;

void AppendTelnetData(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    out += c;
    if (uint8_t(c) == kIac) out += c;
  }
}

namespace {

// What we perform: we echo (that is, the caller's terminal does not), we
// suppress go-aheads, and we send 8-bit data when the caller asks for it.
bool WeMay(uint8_t option) { return option == kEcho || option == kSuppressGoAhead || option == kBinary; }
// What we let the caller perform.
bool HeMay(uint8_t option) { return option == kSuppressGoAhead || option == kBinary; }

}  // namespace

void TelnetReader::Send(uint8_t verb, uint8_t option, std::string& reply) {
  if (reply.size() + 3 > kMaxReply) return;  // a caller that floods us with requests gets no more answers
  reply += char(kIac);
  reply += char(verb);
  reply += char(option);
}

std::string TelnetReader::Greeting() {
  std::string out;
  for (uint8_t option : {kEcho, kSuppressGoAhead}) {
    if (us_[option] == Side::No) {
      us_[option] = Side::WantYes;
      Send(kWill, option, out);
    }
  }
  return out;
}

// RFC 1143, without queued requests: an answer goes out only when the
// option's state changes, so that two sides never loop.
void TelnetReader::Command(uint8_t verb, uint8_t option, std::string& reply) {
  bool request = verb == kDo || verb == kWill;
  Side& side = verb == kDo || verb == kDont ? us_[option] : him_[option];
  bool allowed = verb == kDo || verb == kDont ? WeMay(option) : HeMay(option);
  uint8_t yes = verb == kDo || verb == kDont ? kWill : kDo;
  uint8_t no = verb == kDo || verb == kDont ? kWont : kDont;
  if (request) {
    switch (side) {
      case Side::No:
        if (allowed) {
          side = Side::Yes;
          Send(yes, option, reply);
        } else {
          Send(no, option, reply);
        }
        break;
      case Side::WantYes: side = Side::Yes; break;
      case Side::WantNo:  // they insist; RFC 1143 calls this an error, and it ends as No
        side = Side::No;
        break;
      case Side::Yes: break;
    }
  } else {
    switch (side) {
      case Side::Yes:
        side = Side::No;
        Send(no, option, reply);
        break;
      case Side::WantYes:
      case Side::WantNo: side = Side::No; break;
      case Side::No: break;
    }
  }
}

void TelnetReader::Feed(const uint8_t* bytes, size_t size, std::string& data, std::string& reply) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = bytes[i];
    switch (state_) {
      case State::Cr:
        // The NVT's end of line is CR LF, and a bare CR is sent as CR NUL:
        // either is one Enter, already passed on.
        state_ = State::Data;
        if (b == '\n' || b == 0) break;
        [[fallthrough]];
      case State::Data:
        if (b == kIac) {
          state_ = State::Iac;
        } else {
          data += char(b);
          if (b == '\r') state_ = State::Cr;
        }
        break;
      case State::Iac:
        state_ = State::Data;
        heard_ = heard_ || b != kIac;
        if (b == kIac) {
          data += char(b);
        } else if (b >= kWill) {
          verb_ = b;
          state_ = State::Option;
        } else if (b == kSb) {
          state_ = State::Sub;
        } else if (b == kInterrupt || b == kBreak) {
          // Ctrl-C, the break, in its place among the keys: a read that
          // holds keys and the interrupt gives them in the order they came.
          data += '\x03';
        }
        // NOP, Data Mark, Go Ahead, Abort Output, Are You There, Erase
        // Character, Erase Line and a stray SE mean nothing to the door.
        break;
      case State::Option:
        Command(verb_, b, reply);
        state_ = State::Data;
        break;
      case State::Sub:
        // A subnegotiation's contents are skipped as they come, however
        // long it runs: nothing of it is kept.
        if (b == kIac) state_ = State::SubIac;
        break;
      case State::SubIac: state_ = b == kSe ? State::Data : State::Sub; break;
    }
  }
}

}  // namespace yex::door
