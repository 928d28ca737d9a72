// yexintro: the YEX BBS intro, and the tools around it.
//
//   yexintro [options]            the intro, live
//   yexintro record --out FILE    a whole run on the virtual clock
//   yexintro dump ...             effect frames on the virtual clock
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "front/record/raw.h"
#include "front/door/door_host.h"
#include "app/live.h"
#include "files/output_file.h"
#include "front/record/recorder.h"
#include "pc/options.h"
#include "sc5/sc5_file.h"
#include "picture/picture.h"

#ifndef YEX_VERSION
#define YEX_VERSION "0.0.0"
#endif

namespace {

const std::map<std::string, yex::Effect> kEffects{{"trail", yex::Effect::Trail}, {"wave", yex::Effect::Wave}};

void AddIntroOptions(CLI::App& app, yex::IntroOptions& o) {
  app.add_option("--effect", o.effect, "Show this effect instead of drawing one at random")
      ->transform(CLI::CheckedTransformer(kEffects, CLI::ignore_case))
      ->option_text("trail|wave");
  app.add_option("--blue", o.blue, "Blue base level of the wave-lines, instead of a random one")
      ->check(CLI::Range(0, 29));
  app.add_option("--seed", o.seed,
                 "Time of day at start, in hundredths of a second after midnight, that seeds the draws");
  app.add_option("--picture", o.picture, "Show this MSX2 SCREEN 5 picture (a BSAVE file) instead of the built-in one")
      ->option_text("FILE");
  app.add_option("--heap", o.heapBytes, "Bytes of memory for the three off-screen buffers (default 524288)")
      ->check(CLI::Range(0u, 1u << 20));
}

}  // namespace

// The whole program; with parseOnly it returns once the command line is read
// (the command-line fuzz target), 0 when it was valid.
int IntroMain(int argc, char** argv, bool parseOnly) {
  CLI::App app{"YEX BBS #1 intro: a picture fades in from white, a trail or wave-lines run until a key, "
               "then the board's information screen."};
  app.set_version_flag("--version", "yexintro " YEX_VERSION);
  app.require_subcommand(0, 1);

  yex::IntroOptions intro;
  AddIntroOptions(app, intro);
  yex::LiveOptions live;
  yex::AddLiveOptions(app, live);
  app.add_flag("--unpaced", intro.unpaced,
               "Run the wave-lines frames back to back, as the original did, instead of one per displayed frame");

  CLI::App* record = app.add_subcommand(
      "record", "Record a whole run on the virtual clock, without a display: a GIF, a PNG still or frames, "
                "a video through ffmpeg, raw RGB or raw records");
  yex::RecordOptions rec;
  yex::RecorderOptions recorder;
  record->add_option("--format", recorder.format, "Output format; by default the extension of --out says")
      ->check(CLI::IsMember({"raw", "gif", "png", "mp4", "webm", "mkv", "rgb24"}))
      ->option_text("raw|gif|png|mp4|webm|mkv|rgb24");
  record->add_option("--out", rec.out, "Output file, or - for standard output")->option_text("FILE");
  record->add_option("--frames", recorder.framesDir, "Write every retrace as a numbered PNG into this new folder")
      ->option_text("DIR");
  record->add_option("--at", recorder.at, "The time of a PNG still, in seconds (default: just after the fade-in)")
      ->check(CLI::NonNegativeNumber)
      ->option_text("SECONDS");
  record->add_option("--hold-text", recorder.holdText,
                     "How long a GIF or video shows the information screen at the end, in seconds")
      ->check(CLI::Range(0.0, 600.0))
      ->option_text("SECONDS (default 3)");
  record->add_option("--duration", recorder.duration, "Stop the recording after this many seconds")
      ->check(CLI::PositiveNumber)
      ->option_text("SECONDS");
  record->add_option("--scale", recorder.scale, "Make rgb24 frames N times as wide and high")
      ->check(CLI::Range(1, 8))
      ->option_text("N (default 1)");
  record->add_option("--key-at", rec.keyAt, "When the key that ends the effect is pressed, in seconds")
      ->check(CLI::NonNegativeNumber)
      ->option_text("SECONDS (default 5)");
  record->add_option("--break-at", rec.breakAt, "Press Ctrl-Break at this time, in seconds")
      ->check(CLI::NonNegativeNumber)
      ->option_text("SECONDS");
  record->fallthrough();  // the intro's options may follow the subcommand

  CLI::App* dump = app.add_subcommand("dump", "Write display memory and colour table after each effect frame");
  yex::DumpOptions dumpOptions;
  dump->add_option("--effect", dumpOptions.effect, "The effect")
      ->transform(CLI::CheckedTransformer(kEffects, CLI::ignore_case))
      ->option_text("trail|wave")
      ->required();
  dump->add_option("--frames", dumpOptions.frames, "Number of frames")->check(CLI::Range(0L, 100'000'000L))->required();
  dump->add_option("--blue", dumpOptions.blue, "Blue base level of the wave-lines")->check(CLI::Range(0, 29));
  dump->add_option("--out", dumpOptions.out, "Output file, or - for standard output")->required();

  yex::DoorOptions doorOptions;
  CLI::App* door = yex::AddDoorCommand(app, doorOptions);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }
  if (parseOnly) return 0;

  // The user's picture is read once, before anything is shown.
  std::vector<uint8_t> picture;
  if (!intro.picture.empty()) {
    try {
      picture = yex::LoadPictureForIntro(intro.picture);
    } catch (const yex::Sc5Error& e) {
      std::fprintf(stderr, "yexintro: %s\n", e.what());
      return 2;
    }
    PictureData = picture.data();
  }

  try {
    if (*record) {
      if (intro.unpaced) {
        std::fprintf(stderr, "yexintro: --unpaced needs the real clock; a recording always paces the wave-lines\n");
        return 2;
      }
      // A recording is the same on every machine: without --seed the draws
      // start from midnight, not from the clock on the wall.
      if (!intro.seed) intro.seed = 0;
      return yex::Record(intro, rec, recorder);
    }
    if (*door) return yex::RunDoor(intro, doorOptions);
    if (*dump) {
      yex::DumpFrames(dumpOptions);
      return 0;
    }
    return yex::RunLive(intro, live);
  } catch (const yex::UsageError& e) {
    std::fprintf(stderr, "yexintro: %s\n", e.what());
    return 2;
  } catch (const yex::FileError& e) {
    std::fprintf(stderr, "yexintro: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "yexintro: %s\n", e.what());
    return 1;
  }
}

#ifndef YEX_COMMAND_LINE_ONLY
int main(int argc, char** argv) { return IntroMain(argc, argv, false); }
#endif
