#include "front/terminal/capabilities.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace yex::term {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

}  // namespace

std::string TerminalUnfit() {
  std::string term = Environment("TERM");
  if (term.empty()) return "this terminal (no TERM) cannot show the intro";
  if (term == "dumb") return "this terminal (TERM=dumb) cannot show the intro";
  return "";
}

bool Utf8Locale() {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    locale = Environment(name);
    if (!locale.empty()) break;
  }
  // The codeset follows the dot ("en_US.UTF-8", "C.utf8", "de_DE.utf-8@euro"),
  // or is the whole name (macOS's "UTF-8").
  size_t dot = locale.find('.');
  std::string codeset = Lower(locale.substr(dot == std::string::npos ? 0 : dot + 1));
  codeset = codeset.substr(0, codeset.find('@'));
  return codeset == "utf-8" || codeset == "utf8";
}

}  // namespace yex::term
