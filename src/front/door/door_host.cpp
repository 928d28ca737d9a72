#include "front/door/door_host.h"

#include <csignal>
#include <cstdio>
#include <memory>

#include "cli/values.h"
#include "front/door/detail/dropfile.h"
#include "front/door/detail/line.h"
#include "front/door/detail/session.h"
#include "signals/catcher.h"

namespace yex {

namespace {

#if defined(_WIN32)
// Windows tells of a console's Ctrl+C, close and logoff on a thread of its
// own, and the catcher has no descriptor to poll: its action wakes the
// session through a pair of sockets instead.
int g_stopWake = -1;
void WakeStop(int) { door::WakeUp(g_stopWake); }

struct StopPair {
  int fds[2] = {-1, -1};
  StopPair() {
    door::MakeWakePair(fds);
    g_stopWake = fds[1];
  }
  ~StopPair() {
    g_stopWake = -1;
    door::CloseWakePair(fds);
  }
};
#endif

}  // namespace

int RunDoor(const IntroOptions& intro, const DoorOptions& options) {
  // A caller who hangs up is seen as a failed write, not a signal.
  sig::Ignoring pipe(SIGPIPE);
  // How a board ends a door before its time: SIGTERM on its time-out, SIGHUP
  // when the caller's line drops. The session hears of it through the
  // catcher's pipe and gives the caller's screen back before the door ends
  // (those ignored at the start, as under nohup, stay ignored).
#if defined(_WIN32)
  StopPair stop;
  sig::Catcher ending({SIGTERM, SIGINT, SIGQUIT, SIGHUP}, {WakeStop});
  const int stopFd = stop.fds[0];
#else
  sig::Catcher ending({SIGTERM, SIGINT, SIGQUIT, SIGHUP});
  const int stopFd = ending.fd();
#endif
  door::SessionSetup setup;
  std::unique_ptr<door::Line> line;
  try {
    if (options.dropFile.empty()) {
      line = door::Line::FromStdio();
    } else {
      door::DropFile drop = door::ReadDropFile(options.dropFile);
      setup.baud = drop.baud;
      setup.utf8 = drop.utf8;
      if (drop.link == door::Link::Local) {
        line = door::Line::FromStdio();
      } else if (drop.handle == -1) {
        line = door::Line::FromStdio(true);
        if (intro.verbose) {
          std::fprintf(stderr,
                       "yexintro: the drop file's handle is -1: the caller is on standard input and output (%s)\n",
                       line->isSocket() ? "a socket" : "a terminal");
        }
      } else {
        line = door::Line::FromHandle(drop.handle, drop.link == door::Link::Telnet);
      }
    }
  } catch (const door::DropFileError& e) {
    throw UsageError(e.what());
  } catch (const door::LineError& e) {
    throw UsageError(e.what());
  }
  if (options.baud >= 0) setup.baud = options.baud;
  if (!options.charset.empty()) setup.utf8 = options.charset != "cp437";
  setup.palette = options.palette == "on"    ? door::PaletteChoice::On
                  : options.palette == "off" ? door::PaletteChoice::Off
                                             : door::PaletteChoice::Auto;
  setup.telnet = options.telnet == "on"    ? door::TelnetChoice::On
                 : options.telnet == "off" ? door::TelnetChoice::Off
                                           : door::TelnetChoice::Auto;
  setup.idleSeconds = options.idleSeconds;
  setup.pauseSeconds = options.pauseSeconds;
  setup.hardExit = true;
  setup.stopFd = stopFd;
  line->SetCharset(setup.utf8);
  const door::SessionReport report = door::RunSession(*line, intro, setup);
  line.reset();  // the descriptors' modes and flags back first
  int sig = 0;
  if (!report.stopped || !ending.Next(&sig)) return report.exitCode;
  // A hang-up is the caller gone, the door's quiet 1; the others end it as
  // they would have.
  if (sig == SIGHUP) return 1;
  ending.Restore();
  sig::DieOf(sig);
}

}  // namespace yex
