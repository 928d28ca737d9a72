/*
 * Declares the options of the two subcommands and records nothing itself. CLI11 stores each parsed
 * value in a field of the caller's struct, which is held by reference and so must outlive the
 * parse. Values are checked here one at a time; what depends on several options together, or on
 * the length of the run, is left to the recorder.
 */
#include "front/record/record_command.h"

#include <cstdlib>

#include "cli/values.h"
#include "front/record/recorder.h"
#include "pc/options.h"

namespace yex {

namespace {

// Ends in a comma and a space because it is pasted into the middle of the list in the footer of
// 'record'.
constexpr const char* kQuantizeOption = "--quantize, ";

// "raw|gif|...", as --help shows the choices.
std::string FormatList() {
  std::string list;
  // The bar goes before each name but the first: "raw|gif|png|mp4|webm|mkv|rgb24|ans".
  for (const std::string& name : RecordFormatNames()) list += (list.empty() ? "" : "|") + name;
  return list;
}

CLI::Validator Seconds() { return cli::Number(0, kMaxSeconds, "seconds"); }

// A recording holds one retrace at least.
CLI::Validator AtLeastOneRetrace() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        // Compared in ticks, which spares a rounded 1/70: 0.01 s is refused, 0.02 s passes. An
        // empty string means the value is accepted.
        if (std::strtod(value.c_str(), nullptr) * double(kTicksPerSecond) >= double(kTicksPerRetrace)) return {};
        return value + " is shorter than one retrace (1/70 s)";
      },
      "");
}

}  // namespace

CLI::App* AddRecordCommand(CLI::App& app, RecordOptions& o) {
  CLI::App* record = app.add_subcommand("record", "Record a whole run on the virtual clock, without a display: " +
                                                      RecordFormatSummary());
  // Stays empty when not given; ChooseFormat then goes by the extension of --out, and takes raw
  // records for "-" or a name without one.
  record->add_option("--format", o.format, "Output format; by default the extension of --out says")
      ->transform(cli::OneOf(RecordFormatNames()))
      ->option_text(FormatList());
  // Not marked as required, since --frames can stand in for it; Record refuses both together and
  // neither.
  record->add_option("--out", o.out, "Output file, or - for standard output")
      ->check(cli::FileName())
      ->option_text("FILE");
  record->add_option("--frames", o.framesDir, "Write every retrace as a numbered PNG into this new folder")
      ->check(cli::FileName())
      ->option_text("DIR");
  // 0 means the first retrace, as RecordStill counts from 1. A time past the end shows only after
  // the run, and is refused there.
  record->add_option("--at", o.at, "The time of a PNG still, in seconds (default: just after the fade-in)")
      ->check(Seconds())
      ->option_text("SECONDS");
  record
      ->add_option("--hold-text", o.holdText,
                   "How long a GIF or video shows the information screen at the end, in seconds")
      ->check(cli::Number(0, 600, "seconds"))
      ->option_text("SECONDS (default 3)");
  record->add_option("--duration", o.duration, "Stop the recording after this many seconds")
      ->check(Seconds())
      ->check(AtLeastOneRetrace())
      ->option_text("SECONDS");
  // 1 counts as not given, so other formats let it pass; 8 makes frames of 2560x1600.
  record->add_option("--scale", o.scale, "Make rgb24 frames 1 to 8 times as wide and high")
      ->transform(cli::WholeNumber(1, 8))
      ->option_text("1..8 (default 1)");
  record
      ->add_option("--baud", o.baud,
                   "The line's speed an ANSI stream (.ans) plays at: the frames a line this fast has no time for "
                   "are left out, as the door leaves them out (0: every frame)")
      ->transform(cli::WholeNumber(0, 1'000'000'000))
      ->option_text("BPS (default 38400)");
  // Both spellings of UTF-8 are stored as "utf-8". The default is not stored: an empty field tells
  // CheckFormatOptions that the option was not given, while cp437 spelled out is refused for other
  // formats.
  record
      ->add_option("--charset", o.charset,
                   "The characters of an ANSI stream: cp437 (the 16 colours) or utf-8 (Unicode blocks, 24-bit colour)")
      ->transform(cli::NameOf({{"cp437", "cp437"}, {"utf-8", "utf-8"}, {"utf8", "utf-8"}}))
      ->option_text("cp437|utf-8 (default cp437)");
  record->add_option("--key-at", o.keyAt, "When the key that ends the effect is pressed, in seconds")
      ->check(Seconds())
      ->option_text("SECONDS (default 5)");
  record->add_option("--break-at", o.breakAt, "Press Ctrl-Break at this time, in seconds")
      ->check(Seconds())
      ->option_text("SECONDS");
  record->footer("Times are seconds on the virtual clock, 0.." + cli::Plain(kMaxSeconds) +
                 ". The intro's options (--effect, --blue, --seed, --picture, " + kQuantizeOption +
                 "--info, --verbose, --heap) go before or after 'record'.");
  // Without this, an option of the program such as --seed would be unknown after 'record'.
  record->fallthrough();
  return record;
}

CLI::App* AddDumpCommand(CLI::App& app, DumpOptions& o) {
  CLI::App* dump = app.add_subcommand("dump", "Write display memory and colour table after each effect frame");
  dump->add_option("--effect", o.effect, "The effect")
      ->transform(cli::NameOf(EffectChoices()))
      ->option_text(EffectNameList())
      ->required();
  dump->add_option("--frames", o.frames, "Number of frames")
      ->transform(cli::WholeNumber(0, 100'000'000))
      ->option_text("N")
      ->required();
  dump->add_option("--blue", o.blue, "Blue base level of the wave-lines")
      ->transform(cli::WholeNumber(0, 29))
      ->option_text("0..29");
  dump->add_option("--out", o.out, "Output file, or - for standard output")
      ->check(cli::FileName())
      ->option_text("FILE")
      ->required();
  dump->footer(kQuantizeOption[0] ? "--picture (with --quantize) goes before or after 'dump' as well."
                                  : "--picture goes before or after 'dump' as well.");
  dump->fallthrough();
  return dump;
}

}  // namespace yex
