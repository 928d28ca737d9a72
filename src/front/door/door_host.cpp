#include "front/door/door_host.h"

#include <csignal>
#include <memory>

#include "cli/values.h"
#include "front/door/dropfile.h"
#include "front/door/line.h"
#include "front/door/session.h"
#include "signals/catcher.h"

namespace yex {


CLI::App* AddDoorCommand(CLI::App& app, DoorOptions& options) {
  CLI::App* door = app.add_subcommand(
      "door", "Run as a BBS door for one caller: on the socket a DOOR32.SYS drop file names (telnet), "
              "or on standard input and output");
  door->add_option("DROPFILE", options.dropFile,
                   "The DOOR32.SYS drop file, or the node directory that holds it (door32.sys or DOOR32.SYS); "
                   "without one the caller is on standard input and output");
  door->add_option("--baud", options.baud, "Send no faster than this many bits a second (0: no limit), "
                                           "instead of the drop file's baud rate")
      ->transform(cli::WholeNumber(0, 1'000'000'000))
      ->option_text("BPS");
  door->add_option("--palette", options.palette,
                   "Set the caller's 16 colours to the picture's (OSC 4) and fade them as the VGA did: "
                   "on, off, or auto when the terminal answers that it can")
      ->transform(cli::OneOf({"auto", "on", "off"}))
      ->option_text("auto|on|off");
  door->add_option("--charset", options.charset,
                   "The caller's characters: cp437 (16 colours) or utf-8 (Unicode blocks, 24-bit colour); "
                   "by default the drop file's emulation line says, or cp437")
      ->transform(CLI::IsMember({"cp437", "utf-8", "utf8"}, CLI::ignore_case))
      ->option_text("cp437|utf-8");
  door->add_option("--idle", options.idleSeconds,
                   "A caller who presses no key for this many seconds is shown the end as if they had; "
                   "one whose terminal takes no output for as long is hung up on (default 300)")
      ->transform(cli::Number(0.1, 86400.0, "seconds"))
      ->option_text("SECONDS");
  door->fallthrough();  // the intro's options may follow the subcommand
  return door;
}

int RunDoor(const IntroOptions& intro, const DoorOptions& options) {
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
      } else {
        line = door::Line::FromHandle(drop.handle, drop.link == door::Link::Telnet);
        setup.telnet = drop.link == door::Link::Telnet;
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
  setup.idleSeconds = options.idleSeconds;
  setup.hardExit = true;
  // A caller who hangs up is seen as a failed write, not a signal.
  sig::Ignoring pipe(SIGPIPE);
  return door::RunSession(*line, intro, setup).exitCode;
}

}  // namespace yex
