// Checks of option values for CLI11. Numbers are read in decimal only (never
// as octal or hexadecimal), must be finite and in range, and every refusal
// names the value and what is allowed, as in "30 is not in 0..29"; CLI11
// puts the option's name in front.
#ifndef YEX_CLI_VALUES_H
#define YEX_CLI_VALUES_H

#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

namespace yex::cli {

// A whole number in decimal digits, with a minus sign or not, in lo..hi. It
// is handed on without leading zeros, so that nothing reads it as octal:
// give it with transform(), which keeps what a validator rewrites (check()
// does not).
CLI::Validator WholeNumber(long long lo, long long hi);

// A number in decimal (digits, a point, an exponent; no inf or nan) in
// lo..hi. `unit` follows the range in messages: "0..600 seconds".
CLI::Validator Number(double lo, double hi, const std::string& unit = "");

// Every name in a set of choices is taken in any case ("GIF", "Wave"), and
// a value that is none of them is refused as "'gif2' is not raw, gif or png".

// One of `names`, handed on as it is written there. Give it with
// transform(), which keeps the rewrite.
CLI::Validator OneOf(const std::vector<std::string>& names);

// One of the names, handed on as the value paired with it (an enumeration's
// number, or the name a second name stands for); the values themselves are
// not accepted, and a second name for a value is not listed in the message.
// Give it with transform().
CLI::Validator NameOf(const std::vector<std::pair<std::string, std::string>>& names);

template <class Enum, size_t N>
CLI::Validator NameOf(const std::pair<const char*, Enum> (&names)[N]) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [name, value] : names) pairs.emplace_back(name, std::to_string(int(value)));
  return NameOf(pairs);
}

// A file or folder name: anything but the empty string.
CLI::Validator FileName();

// "a", "a or b", "a, b or c"; or with "and".
std::string Alternatives(const std::vector<std::string>& words, const std::string& conjunction = "or");

// A number as people write it: 1000000 rather than 1e+06.
std::string Plain(double value);

}  // namespace yex::cli

#endif
