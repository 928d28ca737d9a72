// libFuzzer target: a caller's bytes on their way into the door, as the
// session takes them from each read (telnet taken out when the line speaks
// it, then keys and the terminal's answers). Whatever the bytes, the door
// must make the same of them however the line cuts them up: in one read,
// byte by byte, or in two reads split at any point. A difference aborts.
//
// The first byte chooses the line: bit 0 telnet, bit 1 UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "front/door/detail/keys.h"
#include "front/door/detail/telnet.h"

namespace {

using yex::door::Input;
using yex::door::KeyReader;
using yex::door::TelnetReader;

// What the session makes of the caller's bytes: its inputs in order, the
// telnet answers it sends back, and what it holds at the end.
struct Outcome {
  std::vector<Input> inputs;
  std::string replies;
  bool replyCapped = false;  // a read's answers reached TelnetReader::kMaxReply
  bool pending = false;
  Input atSilence;  // what a silence after the last byte makes of what is held
};

bool Same(const Input& a, const Input& b) { return a.kind == b.kind && a.keystroke == b.keystroke && a.text == b.text; }

bool Same(const Outcome& a, const Outcome& b) {
  if (a.inputs.size() != b.inputs.size() || a.pending != b.pending || !Same(a.atSilence, b.atSilence)) return false;
  for (size_t i = 0; i < a.inputs.size(); ++i) {
    if (!Same(a.inputs[i], b.inputs[i])) return false;
  }
  // A flood of requests in one read loses the answers past the cap, by
  // design: only answers that all went out must agree.
  return a.replyCapped || b.replyCapped || a.replies == b.replies;
}

class Reads {
 public:
  Reads(bool telnet, bool utf8) : telnet_(telnet), keys_(utf8) {}

  // One read's bytes, as Session::ReadInput takes them.
  void Read(const uint8_t* bytes, size_t size) {
    std::string data, reply;
    if (telnet_) {
      reader_.Feed(bytes, size, data, reply);
      if (reply.size() > TelnetReader::kMaxReply) std::abort();
      if (reply.size() + 3 > TelnetReader::kMaxReply) outcome_.replyCapped = true;
      outcome_.replies += reply;
    } else {
      data.assign(reinterpret_cast<const char*>(bytes), size);
    }
    for (char c : data) Take(keys_.Feed(uint8_t(c)));
  }

  Outcome Finish() {
    outcome_.pending = keys_.Pending();
    outcome_.atSilence = keys_.Timeout();
    if (keys_.Pending()) std::abort();  // a silence ends whatever was held
    return outcome_;
  }

 private:
  void Take(const Input& input) {
    if (input.text.size() > KeyReader::kMaxReplyText) std::abort();
    if (input.kind != Input::None) outcome_.inputs.push_back(input);
  }

  bool telnet_;
  TelnetReader reader_;
  KeyReader keys_;
  Outcome outcome_;
};

Outcome InReads(bool telnet, bool utf8, const uint8_t* bytes, size_t size, const std::vector<size_t>& cuts) {
  Reads reads(telnet, utf8);
  size_t at = 0;
  for (size_t cut : cuts) {
    reads.Read(bytes + at, cut - at);
    at = cut;
  }
  reads.Read(bytes + at, size - at);
  return reads.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool telnet = data[0] & 1, utf8 = data[0] & 2;
  ++data;
  --size;
  const Outcome whole = InReads(telnet, utf8, data, size, {});
  std::vector<size_t> each;
  for (size_t i = 1; i < size; ++i) each.push_back(i);
  if (!Same(whole, InReads(telnet, utf8, data, size, each))) std::abort();
  // Two reads, cut at every point (at some 64 of them in a long input).
  const size_t step = size / 64 + 1;
  for (size_t cut = 1; cut < size; cut += step) {
    if (!Same(whole, InReads(telnet, utf8, data, size, {cut}))) std::abort();
  }
  return 0;
}
