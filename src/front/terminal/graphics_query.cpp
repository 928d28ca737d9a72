#include "front/terminal/graphics_query.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include "front/terminal/tty.h"

namespace yex::term {

namespace {

constexpr size_t kLongestSequence = 256;  // longer is not an answer

std::vector<int> Numbers(const std::string& body) {
  std::vector<int> numbers;
  size_t at = 0;
  while (at <= body.size()) {
    size_t end = body.find(';', at);
    if (end == std::string::npos) end = body.size();
    numbers.push_back(std::atoi(body.substr(at, end - at).c_str()));
    at = end + 1;
  }
  return numbers;
}

}  // namespace

std::string GraphicsQuery() {
  return
      // A 1x1 RGB image queried, not stored: kitty answers OK.
      "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
      // XTSMGRAPHICS: the number of colour registers, the largest sixel
      // image the terminal takes (xterm takes no larger than its window
      // either).
      "\x1b[?1;1;0S\x1b[?2;4;0S"
      // The text area in pixels.
      "\x1b[14t"
      // The primary device attributes.
      "\x1b[c";
}

void ReplyParser::Feed(char byte) {
  switch (state_) {
    case State::Ground:
      if (byte == '\x1b') {
        sequence_.assign(1, byte);
        state_ = State::Escape;
      } else {
        typed_ += byte;
      }
      return;
    case State::Escape:
      sequence_ += byte;
      state_ = byte == '[' ? State::Csi : byte == '_' ? State::Apc : State::Ground;
      if (state_ == State::Ground) typed_ += sequence_;
      return;
    case State::Csi:
      sequence_ += byte;
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Ground;
        Csi(sequence_.substr(2, sequence_.size() - 3), byte);
      } else if (sequence_.size() > kLongestSequence) {
        state_ = State::Ground;
        typed_ += sequence_;
      }
      return;
    case State::Apc:
    case State::ApcEscape:
      sequence_ += byte;
      if (state_ == State::ApcEscape && byte == '\\') {
        state_ = State::Ground;
        Apc(sequence_.substr(2, sequence_.size() - 4));
      } else if (sequence_.size() > kLongestSequence) {
        state_ = State::Ground;
        typed_ += sequence_;
      } else {
        state_ = byte == '\x1b' ? State::ApcEscape : State::Apc;
      }
      return;
  }
}

void ReplyParser::Csi(const std::string& body, char final) {
  const bool priv = !body.empty() && body[0] == '?';
  if (priv && final == 'c') {
    std::vector<int> attributes = Numbers(body.substr(1));
    for (size_t i = 1; i < attributes.size(); ++i) report_.sixel = report_.sixel || attributes[i] == 4;
    report_.answered = true;
  } else if (priv && final == 'S') {
    // Item; status (0: success); values.
    std::vector<int> n = Numbers(body.substr(1));
    if (n.size() >= 3 && n[0] == 1 && n[1] == 0) report_.colourRegisters = n[2];
    if (n.size() >= 4 && n[0] == 2 && n[1] == 0) {
      report_.sixelWidth = n[2];
      report_.sixelHeight = n[3];
    }
  } else if (!priv && final == 't') {
    std::vector<int> n = Numbers(body);
    if (n.size() == 3 && n[0] == 4) {
      report_.windowHeight = n[1];
      report_.windowWidth = n[2];
    }
  } else if (!priv) {
    typed_ += sequence_;  // a key: the cursor keys and function keys are CSI sequences too
  }
}

void ReplyParser::Apc(const std::string& body) {
  // "Gi=31;OK", or an error in place of OK.
  const std::string ok = "Gi=" + std::to_string(kQueryImageId) + ";OK";
  if (body == ok) report_.kitty = true;
}

std::string ReplyParser::TakeTyped() {
  if (state_ != State::Ground) {
    typed_ += sequence_;
    state_ = State::Ground;
  }
  std::string typed;
  typed.swap(typed_);
  return typed;
}

TerminalReport AskTerminal(int inFd, std::chrono::milliseconds limit, std::string* typed) {
  using Clock = std::chrono::steady_clock;
  const std::string query = GraphicsQuery();
  ReplyParser parser;
  const Clock::time_point start = Clock::now();
  if (WriteAll(query.data(), query.size())) {
    const Clock::time_point deadline = start + limit;
    while (!parser.done()) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      pollfd p{inFd, POLLIN, 0};
      int ready = poll(&p, 1, int(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || !(p.revents & POLLIN)) break;
      // A byte at a time: what is typed after the answers stays for later.
      char byte;
      ssize_t n = read(inFd, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1) break;
      parser.Feed(byte);
    }
  }
  *typed = parser.TakeTyped();
  TerminalReport report = parser.report();
  report.milliseconds = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  return report;
}

}  // namespace yex::term
