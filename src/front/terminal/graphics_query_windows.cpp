// Asking a Windows console what it can draw. With the VT input mode on, the
// terminal's answers come into the console's input as key presses, a
// character each: read one record at a time, so that what is typed after
// the last answer stays in the input for the keyboard's reader.
#include <windows.h>

#include "front/terminal/detail/graphics_query.h"
#include "front/terminal/detail/tty.h"
#include "front/terminal/detail/tty_windows.h"

namespace yex::term {

TerminalReport AskConsole(std::chrono::milliseconds limit, std::string* typed, const std::string& query) {
  using Clock = std::chrono::steady_clock;
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  ReplyParser parser;
  ConsoleKeyBytes keys;
  const Clock::time_point start = Clock::now();
  if (WriteAll(query.data(), query.size())) {
    const Clock::time_point deadline = start + limit;
    while (!parser.done()) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || WaitForSingleObject(in, DWORD(left)) != WAIT_OBJECT_0) break;
      INPUT_RECORD record;
      DWORD n = 0;
      if (!ReadConsoleInputW(in, &record, 1, &n) || n != 1) break;
      for (char byte : keys.Bytes(KeyOfRecord(record))) parser.Feed(byte);
    }
  }
  *typed = parser.TakeTyped();
  TerminalReport report = parser.report();
  report.milliseconds = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  return report;
}

}  // namespace yex::term
