// A Windows command line from an argument list: a program there receives
// one string, which its C runtime splits again (CommandLineToArgvW's rules).
// Each argument is quoted so that it comes back as it was, whatever spaces,
// quotes and backslashes it holds. Plain text on every system, so that it
// is tested where the tests run.
#ifndef YEX_FRONT_RECORD_DETAIL_COMMAND_LINE_H
#define YEX_FRONT_RECORD_DETAIL_COMMAND_LINE_H

#include <string>
#include <vector>

namespace yex {

std::string QuoteWindowsArgument(const std::string& argument);
std::string WindowsCommandLine(const std::vector<std::string>& arguments);

}  // namespace yex

#endif
