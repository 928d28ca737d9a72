// yexintro: the YEX BBS intro, and the tools around it.
//
//   yexintro [options]            the intro, live
//   yexintro record --out FILE    a whole run on the virtual clock
//   yexintro dump ...             effect frames on the virtual clock
//   yexintro make --out DIR       the user's art as a DOS program, a GIF, a site
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "front/door/door_host.h"
#include "app/detail/live.h"
#include "cli/parse.h"
#include "cli/values.h"
#include "front/make/make.h"
#include "front/record/raw.h"
#include "front/record/record_command.h"
#include "front/record/recorder.h"
#include "pc/options.h"
#include "render/console_escapes.h"
#include "sc5/png_picture.h"
#include "screen/info_screen.h"
#include "sc5/sc5_file.h"

#ifndef YEX_VERSION
#define YEX_VERSION "0.0.0"
#endif

namespace {

namespace cli = yex::cli;

void AddIntroOptions(CLI::App& app, yex::IntroOptions& o) {
  app.add_option("--effect", o.effect, "Show this effect instead of drawing one at random")
      ->transform(cli::NameOf(yex::EffectChoices()))
      ->option_text(yex::EffectNameList());
  app.add_option("--blue", o.blue, "Blue base level of the wave-lines, instead of a random one")
      ->transform(cli::WholeNumber(0, 29))
      ->option_text("0..29");
  app.add_option("--seed", o.seed,
                 "Time of day at start, in hundredths of a second after midnight, that seeds the draws")
      ->transform(cli::WholeNumber(0, UINT32_MAX))
      ->option_text("N");
  app.add_option("--picture", o.picture,
                 "Show this picture instead of the built-in one: an indexed PNG (256 or 320 wide, 16 colours) "
                 "or an MSX2 SCREEN 5 picture (a BSAVE file)")
      ->check(cli::FileName())
      ->option_text("FILE");
  app.add_flag("--quantize", o.quantize,
               "Make a --picture PNG of any colours (truecolour, greyscale, more than 16) into 16 with "
               "libimagequant: index 0 the colour most used along its border, 1 the darkest");
  app.add_option("--info", o.info,
                 "Show this information screen at the end instead of the built-in one: an ANSI file "
                 "(code page 437, SAUCE) or a text file, at most 80x25")
      ->check(cli::FileName())
      ->option_text("FILE");
  app.add_flag("--verbose", o.verbose,
               "Say what was made of the picture and the information screen, and what the terminal answered "
               "and what it is drawn with");
  app.add_option("--heap", o.heapBytes, "Bytes of memory for the three off-screen buffers (default 524288)")
      ->transform(cli::WholeNumber(0, 1 << 20))
      ->option_text("0..1048576");
  app.add_flag("--unpaced", o.unpaced,
               "Run the wave-lines frames back to back, as the original did, instead of one per displayed frame");
}

// What record and dump take of the program's own options. Dump starts at
// midnight with the full heap, and has its own --effect and --blue; the
// rest are for the intro shown live.
const std::set<std::string> kRecordTakes{"--effect",   "--blue", "--seed",    "--picture",
                                         "--quantize", "--info", "--verbose", "--heap"};
const std::set<std::string> kDumpTakes{"--picture", "--quantize", "--verbose"};
// Make records its GIF with its own choices.
const std::set<std::string> kMakeTakes{"--picture", "--quantize", "--info", "--verbose"};
// A door shows the intro live to its caller, but not in a window or this
// terminal.
const std::set<std::string> kDoorTakes{"--effect", "--blue",    "--seed", "--picture", "--quantize",
                                       "--info",   "--verbose", "--heap", "--unpaced"};

// An option the subcommand does not use is refused rather than ignored.
void RefuseWhatDoesNotApply(const CLI::App& app, const CLI::App& sub, const std::set<std::string>& takes) {
  for (const CLI::Option* option : app.get_options([](const CLI::Option* o) { return o->count() > 0; })) {
    const std::string name = option->get_name();
    const std::string where = "'yexintro " + sub.get_name() + "'";
    if (takes.count(name) != 0) continue;
    if (sub.get_name() == "door" || sub.get_name() == "make") {
      throw yex::UsageError(name + " does not go with " + where);
    }
    if (name == "--unpaced" && sub.get_name() == "record") {
      throw yex::UsageError("--unpaced needs the real clock; a recording always paces the wave-lines");
    }
    if (kRecordTakes.count(name) != 0) throw yex::UsageError(name + " does not go with " + where);
    throw yex::UsageError(name + " is for the intro shown live, not for " + where);
  }
}

struct CommandLine {
  yex::IntroOptions intro;
  yex::LiveOptions live;
  yex::RecordOptions record;
  yex::DumpOptions dump;
  yex::DoorOptions door;
  yex::MakeOptions make;
};

enum class Command { Live, Record, Dump, Door, Make };

int Run(CommandLine& c, Command command) {
  bool record = command == Command::Record;
  // The user's picture and screen are read once, before anything is shown,
  // and only once they are known not to be the recording's output.
  yex::UserPicture picture;
  std::vector<uint8_t> info, infoFile;
  if (record && (!c.intro.picture.empty() || !c.intro.info.empty())) yex::CheckOutput(c.intro, c.record);
  if (command == Command::Dump) yex::CheckDumpOutput(c.intro.picture, c.dump);
  if (c.intro.quantize && c.intro.picture.empty()) throw yex::UsageError("--quantize needs --picture FILE");
  if (!c.intro.picture.empty()) picture = yex::LoadUserPicture(c.intro.picture, c.intro.quantize);
  std::vector<std::string> notes = picture.notes;
  if (!c.intro.info.empty()) {
    yex::InfoScreen screen = yex::LoadInfoScreen(c.intro.info);
    for (const std::string& n : screen.notes) notes.push_back("'" + c.intro.info + "': " + n);
    info = yex::InfoScreenLayout(screen);
    infoFile = std::move(screen.file);
  }
  if (c.intro.verbose) {
    for (const std::string& n : notes) std::fprintf(stderr, "yexintro: %s\n", n.c_str());
  }
  c.intro.art.picture = picture.bytes;
  c.intro.art.pictureScreenLayout = picture.screenLayout;
  c.intro.art.info = info;
  if (record) {
    // A recording is the same on every machine: without --seed the draws
    // start from midnight, not from the clock on the wall.
    if (!c.intro.seed) c.intro.seed = 0;
    return yex::Record(c.intro, c.record);
  }
  switch (command) {
    case Command::Dump: return yex::DumpFrames(c.dump, c.intro.art);
    case Command::Door: return yex::RunDoor(c.intro, c.door);
    case Command::Make: return yex::Make(c.intro, c.make, picture, info, infoFile);
    default: return yex::RunLive(c.intro, c.live);
  }
}

int Refused(int code, const std::exception& e) {
  std::fprintf(stderr, "yexintro: %s\n", e.what());
  return code;
}

}  // namespace

// The whole program; with parseOnly it returns once the command line is read
// (the command-line fuzz target), 0 when it was valid.
int IntroMain(int argc, char** argv, bool parseOnly) {
  CLI::App app{"YEX BBS #1 intro: a picture fades in from white, a trail or wave-lines run until a key, "
               "then the board's information screen.",
               "yexintro"};
  app.set_version_flag("--version", "yexintro " YEX_VERSION);
  app.require_subcommand(0, 1);
  CommandLine c;
  AddIntroOptions(app, c.intro);
  yex::AddLiveOptions(app, c.live);
  CLI::App* record = yex::AddRecordCommand(app, c.record);
  CLI::App* dump = yex::AddDumpCommand(app, c.dump);
  CLI::App* door = yex::AddDoorCommand(app, c.door);
  CLI::App* make = yex::AddMakeCommand(app, c.make);
#ifdef _WIN32
  // What the terminal and the door are on Windows.
  app.get_option("--terminal")
      ->description("Show the intro in this console (Windows Terminal, the Windows 10 and 11 console: sixel where "
                    "it has it, else half blocks in 24-bit colour, through its VT mode), even where a window could "
                    "open");
  app.get_option("--terminal-graphics")
      ->description("Draw the frames in the console with sixel or half blocks (blocks); auto, the default, asks "
                    "the console and takes sixel where it answers that it has it. No kitty graphics on Windows");
  door->footer("On Windows, line 2 of a DOOR32.SYS with connection type 2 is the caller's Winsock socket handle, "
               "which the board has made inheritable; the door leaves it open for the board. Connection type 0 "
               "(or a handle of -1) is the console or standard input and output; type 1, a serial line's handle, "
               "is not taken.");
#endif

  if (std::optional<int> code = cli::Parse(app, cli::SubcommandFirst(app, cli::Arguments(argc, argv)))) return *code;
  try {
    if (record->parsed()) RefuseWhatDoesNotApply(app, *record, kRecordTakes);
    if (dump->parsed()) RefuseWhatDoesNotApply(app, *dump, kDumpTakes);
    if (door->parsed()) RefuseWhatDoesNotApply(app, *door, kDoorTakes);
    if (make->parsed()) RefuseWhatDoesNotApply(app, *make, kMakeTakes);
    if (parseOnly) return 0;
    Command command = record->parsed() ? Command::Record
                      : dump->parsed() ? Command::Dump
                      : door->parsed() ? Command::Door
                      : make->parsed() ? Command::Make
                                       : Command::Live;
    return Run(c, command);
  } catch (const yex::UsageError& e) {
    return Refused(2, e);
  } catch (const yex::Sc5Error& e) {
    return Refused(2, e);
  } catch (const yex::InfoScreenError& e) {
    return Refused(2, e);
  } catch (const yex::UnsuitableTarget& e) {
    return Refused(2, e);
  } catch (const std::exception& e) {
    return Refused(1, e);  // FileError and the like: the output failed
  }
}

#ifndef YEX_COMMAND_LINE_ONLY
int main(int argc, char** argv) {
  yex::ConsoleEscapes escapes;  // the information screen's colours in a Windows console
  return IntroMain(argc, argv, false);
}
#endif
