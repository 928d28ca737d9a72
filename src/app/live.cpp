/*
 * Registers the window's and the terminal's options on one command line, then picks the host that
 * runs the intro. The window is tried first unless the terminal is forced. An empty optional from
 * that attempt means "fall back", and its reason text is carried into the messages that follow,
 * while a value in it is final. Exit code 2 marks a run refused before it starts, 1 a frame log
 * that failed.
 */
#include "app/detail/live.h"

#include <cstdio>
#include <memory>

#include "files/output_file.h"

namespace yex {

void AddLiveOptions(CLI::App& app, LiveOptions& options) {
  AddWindowOptions(app, options.window);
  AddTerminalOptions(app, options.terminal);
}

namespace {

constexpr const char* kNoTerminalFrameLog = "--frame-log times the window's retraces; the terminal keeps no log";

// The frame log asked for, opened before the window is: nothing when none
// was asked for, false when it cannot be written (said on standard error).
bool OpenFrameLog(const WindowOptions& window, std::unique_ptr<FrameLog>* log) {
  if (window.frameLog.empty()) return true;
  try {
    *log = std::make_unique<FrameLog>(window.frameLog);
    return true;
  } catch (const FileError& e) {
    std::fprintf(stderr, "yexintro: %s\n", e.what());
    return false;
  }
}

// The window, when there is a display and a window opens on it; otherwise
// nothing, with the reason in *why.
std::optional<int> TryWindow(const IntroOptions& intro, const LiveOptions& live, std::string* why) {
  if (!DisplayAvailable(why)) return std::nullopt;
  std::unique_ptr<FrameLog> log;
  // This gives 1, not an empty optional: an unwritable log ends the run, whereas empty would send
  // the caller on to the terminal.
  if (!OpenFrameLog(live.window, &log)) return 1;
  std::optional<int> code = RunWindow(intro, live.window, log.get(), why);
  // A log that cannot be finished turns even a successful window run into 1; without a code no
  // window ran, so the log is not finished here.
  if (code && !FinishFrameLog(log.get())) return 1;
  return code;
}

}  // namespace

int RunLive(const IntroOptions& intro, const LiveOptions& live) {
  bool frameLog = !live.window.frameLog.empty();
  // Checked before TryWindow opens the log, while the input files are still untouched.
  if (frameLog) {
    RefuseWritingOver(live.window.frameLog, intro.picture,
                      "the picture the run shows (--picture " + intro.picture + ")");
    RefuseWritingOver(live.window.frameLog, intro.info,
                      "the information screen the run shows (--info " + intro.info + ")");
  }
  if (live.terminal.force && frameLog) {
    std::fprintf(stderr, "yexintro: %s\n", kNoTerminalFrameLog);
    return 2;
  }
  if (!live.terminal.force) {
    std::string why;
    // Tests whether there is a code, not its value: a window run that ended with 0 returns here
    // too.
    if (std::optional<int> code = TryWindow(intro, live, &why)) return *code;
    if (!TerminalAvailable()) {
      std::fprintf(stderr, "yexintro: %s, and this is not a terminal; use 'yexintro record' to make a recording\n",
                   why.c_str());
      return 2;
    }
    if (frameLog) {
      std::fprintf(stderr, "yexintro: %s; %s\n", why.c_str(), kNoTerminalFrameLog);
      return 2;
    }
    // Asked only on the fallback path; with the terminal forced, this check is skipped.
    if (std::string unfit = term::TerminalUnfit(); !unfit.empty()) {
      std::fprintf(stderr, "yexintro: %s, and %s; use 'yexintro record' to make a recording\n", why.c_str(),
                   unfit.c_str());
      return 2;
    }
    std::fprintf(stderr, "yexintro: %s; showing the intro in the terminal\n", why.c_str());
  } else if (!TerminalAvailable()) {
    std::fprintf(stderr, "yexintro: --terminal needs standard input and output to be a terminal; "
                         "use 'yexintro record' to make a recording\n");
    return 2;
  }
  return RunTerminal(intro, live.terminal);
}

}  // namespace yex
