// Arguments for a program on Windows, quoted into one command line: each
// must come back as it was when the C runtime splits the line again. The
// splitter here follows its documented rules (backslashes count only before
// a quote: 2n and a quote are n and a toggle, 2n+1 and a quote are n and a
// literal quote).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/record/detail/command_line.h"

namespace {

using yex::QuoteWindowsArgument;
using yex::WindowsCommandLine;

std::vector<std::string> SplitLikeTheRuntime(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg += '"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

struct Case {
  const char* argument;
  const char* quoted;
};

const Case kCases[] = {
    {"plain", "plain"},
    {"", "\"\""},  // an empty argument is still one
    {"two words", "\"two words\""},
    {"tab\there", "\"tab\there\""},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"\"", "\"\\\"\""},
    {"C:\\dir\\file.mp4", "C:\\dir\\file.mp4"},                      // backslashes alone stay as they are
    {"C:\\Program Files\\out\\", "\"C:\\Program Files\\out\\\\\""},  // doubled before the closing quote
    {"a\\\"b", "\"a\\\\\\\"b\""},                                    // a backslash before a quote, both kept
    {"\\\\server\\share\\", "\\\\server\\share\\"},
    {"ends with \\\\", "\"ends with \\\\\\\\\""},
    {"scale=flags=area+accurate_rnd:out_range=full", "scale=flags=area+accurate_rnd:out_range=full"},
};

TEST(WindowsCommandLine, QuotesEachArgumentSoThatItComesBack) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(QuoteWindowsArgument(c.argument), c.quoted);
    EXPECT_EQ(SplitLikeTheRuntime(QuoteWindowsArgument(c.argument)), std::vector<std::string>{c.argument});
  }
}

TEST(WindowsCommandLine, AWholeListComesBackInOrder) {
  std::vector<std::string> args = {"ffmpeg",           "-i", "pipe:0", "", "file:C:\\My Videos\\.intro.mp4.ab12cd",
                                   "say \"cheese\"\\", "-f", "mp4"};
  EXPECT_EQ(SplitLikeTheRuntime(WindowsCommandLine(args)), args);
}

}  // namespace
