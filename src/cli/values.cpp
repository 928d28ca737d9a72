/*
 * Builds CLI11 validators from lambdas that return an empty string to accept a value and a message
 * to refuse it. The numeric ones check the shape of the text before converting it, so the
 * conversion functions never meet text such as "0x10" or a leading blank. The permitted range or
 * list of names is put into words once, when the validator is built; the lambda keeps a copy for
 * its messages, and CLI11 gets the same text as the description.
 */
#include "cli/values.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace yex::cli {

namespace {

// Returns the index of the first non-digit from i on, or s.size(), so a result equal to i means
// there were no digits.
size_t SkipDigits(std::string_view s, size_t i) {
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i;
}

size_t SkipSign(std::string_view s, size_t i) { return i < s.size() && (s[i] == '-' || s[i] == '+') ? i + 1 : i; }

// [-]digits
bool IsWholeNumber(std::string_view s) {
  size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
  size_t end = SkipDigits(s, start);
  return end > start && end == s.size();
}

// [-]digits[.digits] or [-].digits, then [e[+-]digits]
bool IsDecimalNumber(std::string_view s) {
  size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
  size_t i = SkipDigits(s, start);
  size_t digits = i - start;
  if (i < s.size() && s[i] == '.') {
    size_t after = SkipDigits(s, i + 1);
    // Digits on both sides of the point count together, so "5." and ".5" pass while "-." is
    // refused below. For "1.25", i is 1 and after is 4, which adds 2.
    digits += after - i - 1;
    i = after;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t exponent = SkipSign(s, i + 1);
    i = SkipDigits(s, exponent);
    if (i == exponent) return false;
  }
  return i == s.size();
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string Range(const std::string& lo, const std::string& hi, const std::string& unit) {
  return lo + ".." + hi + (unit.empty() ? "" : " " + unit);
}

std::string Lower(std::string s) {
  // The cast matters where char is signed: tolower is undefined for negative values other than
  // EOF.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string Plain(double value) {
  char buf[40];
  // Whole values below 1e15 have at most 15 digits and a sign, which fits buf; infinity and NaN
  // fail this test and go to %g.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", value);
  } else {
    std::snprintf(buf, sizeof buf, "%g", value);
  }
  return buf;
}

std::string Alternatives(const std::vector<std::string>& words, const std::string& conjunction) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += i + 1 == words.size() ? " " + conjunction + " " : ", ";
    out += words[i];
  }
  return out;
}

CLI::Validator WholeNumber(long long lo, long long hi) {
  std::string range = Range(std::to_string(lo), std::to_string(hi), "");
  return CLI::Validator(
      [lo, hi, range](std::string& value) -> std::string {
        if (!IsWholeNumber(value)) return Quoted(value) + " is not a decimal whole number in " + range;
        long long n = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
        // On overflow from_chars leaves n at 0, so without the error test a range containing 0
        // would accept the value.
        if (error != std::errc() || n < lo || n > hi) return value + " is not in " + range;
        // Turns "007" into "7" and "-0" into "0".
        value = std::to_string(n);
        return {};
      },
      range);
}

CLI::Validator Number(double lo, double hi, const std::string& unit) {
  std::string range = Range(Plain(lo), Plain(hi), unit);
  return CLI::Validator(
      [lo, hi, range](std::string& value) -> std::string {
        if (!IsDecimalNumber(value)) return Quoted(value) + " is not a decimal number in " + range;
        // The text is plain decimal by now, which strtod reads the same in
        // the C locale the program runs in; too large a value comes back as
        // infinity.
        double x = std::strtod(value.c_str(), nullptr);
        if (!std::isfinite(x) || x < lo || x > hi) return value + " is not in " + range;
        return {};
      },
      range);
}

CLI::Validator OneOf(const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& n : names) pairs.emplace_back(n, n);
  return NameOf(pairs);
}

CLI::Validator NameOf(const std::vector<std::pair<std::string, std::string>>& names) {
  // A second name for a value already named ("utf8" beside "utf-8") is
  // taken but not listed.
  std::vector<std::string> words, listed;
  for (const auto& [name, value] : names) {
    // The first name given for a value is the one shown, so the order of the pairs matters.
    if (std::find(listed.begin(), listed.end(), value) != listed.end()) continue;
    words.push_back(name);
    listed.push_back(value);
  }
  std::string all = Alternatives(words);
  return CLI::Validator(
      [names, all](std::string& value) -> std::string {
        for (const auto& [name, handedOn] : names) {
          if (Lower(value) == Lower(name)) {
            value = handedOn;
            return {};
          }
        }
        return Quoted(value) + " is not " + all;
      },
      all);
}

CLI::Validator FileName() {
  return CLI::Validator([](std::string& value) -> std::string { return value.empty() ? "the name is empty" : ""; },
                        "FILE");
}

}  // namespace yex::cli
