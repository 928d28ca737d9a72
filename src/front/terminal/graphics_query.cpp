#include "front/terminal/detail/graphics_query.h"

#include <cstdlib>
#include <vector>
#ifndef _WIN32
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#endif

#include "front/terminal/detail/tty.h"

namespace yex::term {

namespace {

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

// A terminal's name as it gave it, kept to what can be shown on one line.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 64)) out += c >= ' ' && c <= '~' ? c : '?';
  return out;
}

}  // namespace

std::string WrapForTmux(std::string_view sequence) {
  std::string out = "\x1bPtmux;";
  for (char c : sequence) {
    if (c == '\x1b') out += '\x1b';
    out += c;
  }
  out += "\x1b\\";
  return out;
}

std::string GraphicsQuery(bool kittyQuery, bool tmuxWrapped) {
  // A 1x1 RGB image queried, not stored: kitty answers OK.
  const std::string kitty = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
  std::string query = !kittyQuery ? "" : tmuxWrapped ? WrapForTmux(kitty) : kitty;
  return query +
         // What the terminal is: its name and version (XTVERSION), its
         // secondary device attributes.
         "\x1b[>q\x1b[>c"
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
  for (const vt::Token& token : tokens_.Feed(uint8_t(byte))) Take(token);
}

void ReplyParser::Take(const vt::Token& token) {
  switch (token.kind) {
    case vt::Token::Csi: Csi(token); return;
    case vt::Token::String:
      // "Gi=31;OK", or an error in place of OK. Other strings are answers
      // to nothing we asked, and no keys either.
      if (token.introducer == '_' && token.params == "Gi=" + std::to_string(kQueryImageId) + ";OK") {
        report_.kitty = true;
      }
      // XTVERSION: DCS > | name and version ST.
      if (token.introducer == 'P' && token.params.substr(0, 2) == ">|") {
        report_.version = Printable(token.params.substr(2));
      }
      return;
    default:
      typed_ += token.raw;  // a key, or bytes that are no answer
      return;
  }
}

void ReplyParser::Csi(const vt::Token& token) {
  const std::string_view body = token.params;
  const bool priv = !body.empty() && body[0] == '?';
  if (priv && token.final == 'c') {
    std::vector<int> attributes = Numbers(std::string(body.substr(1)));
    for (size_t i = 1; i < attributes.size(); ++i) report_.sixel = report_.sixel || attributes[i] == 4;
    report_.answered = true;
  } else if (!body.empty() && body[0] == '>' && token.final == 'c') {
    report_.secondary = Numbers(std::string(body.substr(1)));
  } else if (priv && token.final == 'S') {
    // Item; status (0: success); values.
    std::vector<int> n = Numbers(std::string(body.substr(1)));
    if (n.size() >= 3 && n[0] == 1 && n[1] == 0) report_.colourRegisters = n[2];
    if (n.size() >= 4 && n[0] == 2 && n[1] == 0) {
      report_.sixelWidth = n[2];
      report_.sixelHeight = n[3];
    }
  } else if (!token.Private() && token.final == 't') {
    std::vector<int> n = Numbers(std::string(body));
    if (n.size() == 3 && n[0] == 4) {
      report_.windowHeight = n[1];
      report_.windowWidth = n[2];
    }
  } else if (!token.Private()) {
    typed_ += token.raw;  // a key: the cursor keys and function keys are CSI sequences too
  }
}

std::string ReplyParser::TakeTyped() {
  // A sequence still open counts as typed.
  if (std::optional<vt::Token> open = tokens_.Flush()) typed_ += open->raw;
  std::string typed;
  typed.swap(typed_);
  return typed;
}

#ifndef _WIN32
// (The console's input records on Windows: graphics_query_windows.cpp.)
TerminalReport AskTerminal(int inFd, std::chrono::milliseconds limit, std::string* typed, const std::string& query) {
  using Clock = std::chrono::steady_clock;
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

#endif

}  // namespace yex::term
