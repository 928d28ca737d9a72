// Reading a command line with CLI11, and saying in one line what is wrong
// with one that cannot be read.
#ifndef YEX_CLI_PARSE_H
#define YEX_CLI_PARSE_H

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace yex::cli {

// The arguments after the program's name.
std::vector<std::string> Arguments(int argc, char** argv);

// The arguments with the subcommand moved to the front, so that an option
// means the same before the subcommand as after it: the subcommand's own
// options are found first, the program's through its fallthrough.
std::vector<std::string> SubcommandFirst(const CLI::App& app, std::vector<std::string> args);

// Parses `args`. Returns the exit code when the program is to end here: 0
// once --help or --version has been written to standard output, 2 once one
// line prefixed with the program's name has said on standard error what is
// wrong. Nothing when the program goes on.
std::optional<int> Parse(CLI::App& app, std::vector<std::string> args);

// Why binary output cannot go to `out`: "-" while standard output is a
// terminal, which it would fill with noise. Empty when it can; the message
// has no prefix.
std::string TerminalOutputRefusal(const std::string& out);

// The message for a command line CLI11 could not read, without the prefix.
std::string Describe(const CLI::App& app, const CLI::Error& error);

}  // namespace yex::cli

#endif
