// libFuzzer target: what a terminal answers to the questions the program
// asks it, on any bytes, in the two parsers that read them: the terminal
// front end's (yex::term::ReplyParser: the graphics questions, what the
// terminal is (XTVERSION, the secondary device attributes) and the device
// attributes, then the terminal named and the choice of graphics made from
// them, in and out of tmux) and the door's
// (yex::door::KeyReader: the colour question and the device attributes,
// answers apart from keys). The same bytes as a Windows console's key
// records (yex::term::ConsoleKeyBytes, three bytes a record: Alt, Ctrl and
// pressed; a UTF-16 unit) go to the front end's parser too.
//
// Nothing is lost or made up: the bytes the front end's parser gives back as
// typed are the input's own, in order, and all of them when the input holds
// no escape; the door's answers are at most KeyReader::kMaxReplyText long.
// Under both, the tokenizer (yex::vt::Tokenizer) gives the same tokens fed
// at once or byte by byte, and its tokens' bytes are the input's, each once.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "front/door/detail/keys.h"
#include "front/terminal/detail/capabilities.h"
#include "front/terminal/detail/console_keys.h"
#include "front/terminal/detail/graphics_query.h"
#include "front/terminal/detail/terminal_identity.h"
#include "vt/tokenizer.h"

namespace {

// Whether `part` is `whole` with some bytes left out.
bool IsSubsequence(std::string_view part, std::string_view whole) {
  size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

void Terminal(std::string_view bytes) {
  yex::term::ReplyParser parser;
  std::string typed;
  for (char c : bytes) {
    parser.Feed(c);
    // The session stops reading at the device attributes; what comes after
    // is the keyboard's.
    if (parser.done()) break;
  }
  typed = parser.TakeTyped();
  if (!IsSubsequence(typed, bytes)) std::abort();
  if (bytes.find('\x1b') == std::string_view::npos && !parser.done() && typed != bytes) std::abort();
  const yex::term::TerminalReport& r = parser.report();
  // The name as given is kept to one short line of what can be shown.
  if (r.version.size() > 64) std::abort();
  for (char c : r.version) {
    if (c < ' ' || c > '~') std::abort();
  }
  for (bool pixelsKnown : {false, true}) {
    yex::term::GraphicsChoice choice = yex::term::ChooseGraphics(yex::term::GraphicsMode::Auto, "", &r, pixelsKnown);
    if (choice.why.empty()) std::abort();
  }
  const yex::term::EnvironmentMap environments[] = {{{"TERM", "xterm-256color"}},
                                                    {{"TERM", "mlterm"}, {"MLTERM", "3.9.0"}},
                                                    {{"TMUX", "/tmp/tmux-0/default,1,0"},
                                                     {"TERM", "tmux-256color"},
                                                     {"KITTY_WINDOW_ID", "1"}},
                                                    {{"WT_SESSION", "1"}}};
  for (const yex::term::EnvironmentMap& env : environments) {
    yex::term::GraphicsContext context;
    context.report = &r;
    context.pixelsKnown = true;
    context.identity = yex::term::IdentifyTerminal(&r, env);
    context.tmux = yex::term::TmuxFromEnvironment(env);
    context.tmux.passthrough = yex::term::Kept::Yes;
    const yex::term::GraphicsChoice choice = yex::term::ChooseGraphics(yex::term::GraphicsMode::Auto, context);
    if (choice.why.empty() || choice.mode == yex::term::GraphicsMode::Auto) std::abort();
    if (choice.tmuxPassthrough && !context.tmux.inside) std::abort();
    if (std::count(choice.why.begin(), choice.why.end(), '\n') > 1) std::abort();
    // What it says goes on a line of its own: nothing a terminal sent that
    // could act on the screen.
    for (char c : choice.why) {
      if (c != '\n' && (c < ' ' || c > '~')) std::abort();
    }
  }
}

// Each record gives at most one character, Escape first with Alt: up to
// five bytes.
void ConsoleRecords(std::string_view bytes) {
  yex::term::ConsoleKeyBytes keys;
  std::string out;
  for (size_t at = 0; at + 3 <= bytes.size(); at += 3) {
    const uint8_t flags = uint8_t(bytes[at]);
    const yex::term::ConsoleKey key{(flags & 4) != 0, char16_t(uint8_t(bytes[at + 1]) | uint8_t(bytes[at + 2]) << 8),
                                    (flags & 1) != 0, (flags & 2) != 0};
    const std::string more = keys.Bytes(key);
    if (more.size() > 5 || (!key.down && !more.empty())) std::abort();
    out += more;
  }
  Terminal(out);
}

void Door(std::string_view bytes, bool utf8) {
  yex::door::KeyReader reader(utf8);
  for (char c : bytes) {
    yex::door::Input in = reader.Feed(uint8_t(c));
    if (in.text.size() > yex::door::KeyReader::kMaxReplyText) std::abort();
    if ((in.kind == yex::door::Input::DeviceReply || in.kind == yex::door::Input::PaletteReply) && in.text.empty()) {
      std::abort();
    }
  }
  reader.Timeout();
  if (reader.Pending()) std::abort();
}

struct Seen {
  yex::vt::Token::Kind kind;
  uint8_t introducer, final;
  std::string params, raw;
  bool operator==(const Seen&) const = default;
};

Seen Of(const yex::vt::Token& t) { return {t.kind, t.introducer, t.final, std::string(t.params), std::string(t.raw)}; }

void Tokens(std::string_view bytes, bool utf8) {
  std::vector<Seen> each, whole;
  std::string again;
  yex::vt::Tokenizer byByte(utf8), atOnce(utf8);
  for (char c : bytes) {
    for (const yex::vt::Token& t : byByte.Feed(uint8_t(c))) each.push_back(Of(t));
  }
  atOnce.Feed(bytes, [&](const yex::vt::Token& t) { whole.push_back(Of(t)); });
  if (each != whole || byByte.Pending() != atOnce.Pending()) std::abort();
  if (std::optional<yex::vt::Token> t = byByte.Flush()) each.push_back(Of(*t));
  if (byByte.Pending()) std::abort();
  for (const Seen& s : each) {
    if (s.raw.empty() || s.raw.size() > yex::vt::Tokenizer::kMaxLength + 1) std::abort();
    again += s.raw;
  }
  if (again != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Terminal(bytes);
  ConsoleRecords(bytes);
  Door(bytes, false);
  Door(bytes, true);
  Tokens(bytes, false);
  Tokens(bytes, true);
  return 0;
}
