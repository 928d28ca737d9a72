// The door's command and options, on every system (where the door cannot
// run, it says so when asked to).
#include "cli/values.h"
#include "front/door/door_host.h"

namespace yex {

// Binds each option to a field of `options` by reference: the parser writes there when it runs,
// after this function has returned, so `options` must outlive the parse. An option not given
// leaves its field's initial value, and RunDoor reads some of those (a baud of -1, an empty
// charset) as "take the drop file's".
CLI::App* AddDoorCommand(CLI::App& app, DoorOptions& options) {
  CLI::App* door = app.add_subcommand(
      "door", "Run as a BBS door for one caller: on the socket a DOOR32.SYS drop file names (telnet), "
              "or on standard input and output");
  door->add_option("DROPFILE", options.dropFile,
                   "The DOOR32.SYS drop file, or the node directory that holds it (door32.sys or DOOR32.SYS); "
                   "without one the caller is on standard input and output");
  // The range starts at 0, so -1 can only mean that the option was not given. RunDoor overrides
  // the drop file at 0 or more: with 38400 in the file, `--baud 0` still lifts the limit.
  door->add_option("--baud", options.baud,
                   "Send no faster than this many bits a second (0: no limit), "
                   "instead of the drop file's baud rate")
      ->transform(cli::WholeNumber(0, 1'000'000'000))
      ->option_text("BPS");
  // RunDoor compares these words as strings and takes whatever is not "on" or "off" as auto, so a
  // word added here needs a case there.
  door->add_option("--palette", options.palette,
                   "Set the caller's 16 colours to the picture's (OSC 4) and fade them as the VGA did: "
                   "on, off, or auto when the terminal answers that it can")
      ->transform(cli::OneOf({"auto", "on", "off"}))
      ->option_text("auto|on|off");
  door->add_option("--telnet", options.telnet,
                   "Speak telnet to the caller (negotiate character at a time, double 0xFF): on, off, or auto "
                   "to speak it once the caller does, so that a line the board bridges, having done telnet "
                   "itself, never shows negotiation (default auto)")
      ->transform(cli::OneOf({"auto", "on", "off"}))
      ->option_text("auto|on|off");
  // Both spellings of UTF-8 end as "utf-8"; RunDoor turns UTF-8 on for any non-empty value but
  // "cp437".
  door->add_option("--charset", options.charset,
                   "The caller's characters: cp437 (16 colours) or utf-8 (Unicode blocks, 24-bit colour); "
                   "by default the drop file's emulation line says, or cp437")
      ->transform(cli::NameOf({{"cp437", "cp437"}, {"utf-8", "utf-8"}, {"utf8", "utf-8"}}))
      ->option_text("cp437|utf-8");
  // Zero is refused here, though --pause takes it as no wait at all.
  door->add_option("--idle", options.idleSeconds,
                   "A caller who presses no key for this many seconds is shown the end as if they had; "
                   "one whose terminal takes no output for as long is hung up on (default 300)")
      ->transform(cli::Number(0.1, 86400.0, "seconds"))
      ->option_text("SECONDS");
  door->add_option("--pause", options.pauseSeconds,
                   "Leave the information screen up for the caller until a key, or for this many seconds, "
                   "before returning to the board, which draws over it at once (default 30: time to read it, "
                   "and no longer a hold on the node; 0 for a board that pauses itself)")
      ->transform(cli::Number(0.0, 86400.0, "seconds"))
      ->option_text("SECONDS");
  door->fallthrough();  // the intro's options may follow the subcommand
  return door;
}

}  // namespace yex
