#include "front/terminal/detail/terminal_identity.h"

#include <cctype>
#include <cstdlib>

namespace yex::term {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

std::string Get(const EnvironmentMap& env, const char* name) {
  auto it = env.find(name);
  return it != env.end() ? it->second : "";
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The names terminals give themselves, as this program shows them.
std::string Canonical(const std::string& name) {
  const std::string lower = Lower(name);
  if (lower == "xterm") return "xterm";
  if (lower == "konsole") return "Konsole";
  if (lower == "kitty") return "kitty";
  if (lower == "mlterm") return "mlterm";
  if (lower == "tmux") return "tmux";
  if (lower == "foot") return "foot";
  if (lower == "wezterm") return "WezTerm";
  if (lower == "vte") return "VTE";
  return name;
}

// "XTerm(379)", "kitty(0.26.5)", "Konsole 22.12.3", "tmux 3.3a".
TerminalIdentity FromXtversion(const std::string& text) {
  TerminalIdentity id;
  // A name of two words, as Windows Terminal would give it.
  if (StartsWith(text, "Windows Terminal")) {
    const size_t from = text.find_first_not_of(' ', 16);
    return {"Windows Terminal", from == std::string::npos ? "" : text.substr(from), "XTVERSION"};
  }
  const size_t cut = text.find_first_of("( ");
  id.name = Canonical(text.substr(0, cut));
  if (cut != std::string::npos) {
    std::string rest = text.substr(cut + 1);
    if (text[cut] == '(') rest = rest.substr(0, rest.find(')'));
    id.version = rest;
  }
  id.source = "XTVERSION";
  return id;
}

std::string Joined(const std::vector<int>& numbers) {
  std::string s;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) s += ';';
    s += std::to_string(numbers[i]);
  }
  return s;
}

// A version packed in one number: KONSOLE_VERSION's 221203 is 22.12.3,
// VTE_VERSION's 6800 is 0.68.0.
std::string Unpacked(const std::string& packed, bool vte) {
  if (packed.empty() || packed.find_first_not_of("0123456789") != std::string::npos || packed.size() > 9) return "";
  const long v = std::atol(packed.c_str());
  if (vte) return "0." + std::to_string(v / 100) + "." + std::to_string(v % 100);
  return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." + std::to_string(v % 100);
}

int Compare(const std::vector<int>& a, const std::vector<int>& b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const int x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace

EnvironmentMap TerminalEnvironment() {
  EnvironmentMap env;
  for (const char* name : kTerminalVariables) {
    if (const char* value = std::getenv(name)) env[name] = value;
  }
  return env;
}

std::string TerminalIdentity::Describe() const {
  if (!known()) return "an unknown terminal";
  std::string s = name;
  if (!version.empty()) s += " " + version;
  if (!source.empty()) s += " (" + source + ")";
  return s;
}

TerminalIdentity IdentityFromEnvironment(const EnvironmentMap& env) {
  auto with = [](const char* name, std::string version, std::string source) {
    return TerminalIdentity{name, std::move(version), std::move(source)};
  };
  // The terminals' own variables first: TERM and TERM_PROGRAM are set by
  // many, and passed on by SSH.
  if (std::string v = Get(env, "KITTY_WINDOW_ID"); !v.empty()) return with("kitty", "", "KITTY_WINDOW_ID");
  if (std::string v = Get(env, "MLTERM"); !v.empty()) return with("mlterm", v, "MLTERM=" + v);
  if (std::string v = Get(env, "KONSOLE_VERSION"); !v.empty()) {
    return with("Konsole", Unpacked(v, false), "KONSOLE_VERSION=" + v);
  }
  if (std::string v = Get(env, "XTERM_VERSION"); !v.empty()) {
    TerminalIdentity id = FromXtversion(v);
    id.source = "XTERM_VERSION";
    return id;
  }
  if (std::string v = Get(env, "VTE_VERSION"); !v.empty()) return with("VTE", Unpacked(v, true), "VTE_VERSION=" + v);
  const std::string program = Get(env, "TERM_PROGRAM");
  if (!program.empty() && program != "tmux" && program != "screen") {
    return TerminalIdentity{Canonical(program), Get(env, "TERM_PROGRAM_VERSION"), "TERM_PROGRAM=" + program};
  }
  // Set for every program in a tab of Windows Terminal (and passed on to
  // WSL), by no other terminal.
  if (std::string v = Get(env, "WT_SESSION"); !v.empty()) return with("Windows Terminal", "", "WT_SESSION");
  const std::string term = Get(env, "TERM");
  if (term == "xterm-kitty") return with("kitty", "", "TERM=" + term);
  if (StartsWith(term, "mlterm")) return with("mlterm", "", "TERM=" + term);
  if (StartsWith(term, "foot")) return with("foot", "", "TERM=" + term);
  if (StartsWith(term, "konsole")) return with("Konsole", "", "TERM=" + term);
  if (term == "wezterm") return with("WezTerm", "", "TERM=" + term);
  return {};
}

TerminalIdentity IdentityFromAnswers(const TerminalReport& r) {
  if (!r.version.empty()) return FromXtversion(r.version);
  const std::vector<int>& d = r.secondary;
  if (d.empty()) return {};
  const std::string source = "DA2 " + Joined(d);
  // The kinds that name one terminal; many others answer 0 or 1 with a
  // number of their own.
  // xterm: a VT420 by default, a VT340 as -ti vt340; its patch level.
  if ((d[0] == 41 || d[0] == 19) && d.size() >= 2) return {"xterm", std::to_string(d[1]), source};
  if (d[0] == 24 && d.size() >= 2 && d[1] == 279) return {"mlterm", "", source};
  if (d[0] == 1 && d.size() >= 2 && d[1] == 115) return {"Konsole", "", source};
  if (d[0] == 65 && d.size() >= 2) return {"VTE", Unpacked(std::to_string(d[1]), true), source};
  // Windows Terminal: a VT100 of firmware 1.0 with a PC keyboard; the
  // console host of Windows answers alike, and draws sixel with the same
  // code.
  if (d.size() == 3 && d[0] == 0 && d[1] == 10 && d[2] == 1) return {"Windows Terminal", "", source};
  if (d[0] == 84) return {"tmux", "", source};
  if (d[0] == 83) return {"screen", "", source};
  return {};
}

TerminalIdentity IdentifyTerminal(const TerminalReport* report, const EnvironmentMap& env) {
  const TerminalIdentity fromEnv = IdentityFromEnvironment(env);
  if (report == nullptr) return fromEnv;
  TerminalIdentity id = IdentityFromAnswers(*report);
  // tmux answers for itself; what it runs in is what the environment
  // names, if anything.
  if (!id.known() || id.name == "tmux" || id.name == "screen") return fromEnv;
  if (fromEnv.name == id.name) {
    if (id.version.empty()) id.version = fromEnv.version;
    id.source += ", " + fromEnv.source;
  }
  return id;
}

std::vector<int> VersionNumbers(const std::string& version) {
  std::vector<int> numbers;
  size_t at = 0;
  while (at < version.size() && std::isdigit(uint8_t(version[at]))) {
    int n = 0;
    while (at < version.size() && std::isdigit(uint8_t(version[at])) && n < 100'000'000) {
      n = n * 10 + (version[at++] - '0');
    }
    numbers.push_back(n);
    if (at >= version.size() || version[at] != '.') break;
    ++at;
  }
  return numbers;
}

// What each terminal draws right, as tried: xterm (-ti vt340) and kitty
// exactly; mlterm 3.9 and Konsole 22.12 paint what a sixel image leaves
// transparent with the background; Konsole keeps the image of a kitty
// placement, draws none of its edits in place, and keeps a deleted image's
// data, which a placement under its id shows again. Windows Terminal (since
// 1.22, and the console host with it) leaves what an image of P2=1 does not
// draw as it was, as its sixel's authors say; not seen here.
const TerminalTraits kTerminalTraits[] = {
    {"xterm", "", "", Kept::Yes, Kept::Unknown, Kept::Unknown, 0, 0, 0, "keeps sixel transparency", ""},
    {"kitty", "", "0.20.0", Kept::Unknown, Kept::No, Kept::Yes, 0, 0, 0, "", "has no frames to edit before 0.20"},
    {"kitty", "0.20.0", "", Kept::Unknown, Kept::Yes, Kept::Yes, 0, 0, 0, "", "draws edits in place"},
    {"mlterm", "", "", Kept::No, Kept::Unknown, Kept::Unknown, 0, 0, 0, "paints sixel transparency with the background",
     ""},
    {"Konsole", "", "", Kept::No, Kept::No, Kept::No, 0, 0, 0, "paints sixel transparency with the background",
     "draws no kitty edits in place, and keeps a deleted image's data"},
    {"Windows Terminal", "", "", Kept::Yes, Kept::Unknown, Kept::Unknown, 0, 0, 0, "keeps sixel transparency", ""},
};
const size_t kTerminalTraitsCount = sizeof kTerminalTraits / sizeof kTerminalTraits[0];

const TerminalTraits* TraitsFor(const TerminalIdentity& identity) {
  if (!identity.known()) return nullptr;
  const std::vector<int> version = VersionNumbers(identity.version);
  for (const TerminalTraits& t : kTerminalTraits) {
    if (identity.name != t.name) continue;
    // A version not known is taken as the oldest: the row with no lower
    // bound.
    if (*t.from != '\0' && (version.empty() || Compare(version, VersionNumbers(t.from)) < 0)) continue;
    if (*t.before != '\0' && !version.empty() && Compare(version, VersionNumbers(t.before)) >= 0) continue;
    return &t;
  }
  return nullptr;
}

TmuxState TmuxFromEnvironment(const EnvironmentMap& env) {
  TmuxState t;
  t.inside = !Get(env, "TMUX").empty() || StartsWith(Get(env, "TERM"), "tmux");
  if (t.inside && Get(env, "TERM_PROGRAM") == "tmux") t.version = Get(env, "TERM_PROGRAM_VERSION");
  return t;
}

}  // namespace yex::term
