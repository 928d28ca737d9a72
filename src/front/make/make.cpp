/*
 * Runs the make command, from its options to the finished folder. Make first checks the request,
 * reads the site and fills the DOS program in memory, so errors there come before the output
 * folder is opened. It then writes the program, texts, site and GIF, and commits the folder only
 * when all of them succeeded.
 */
#include "front/make/make.h"

#include "cli/values.h"
#include "files/output_file.h"
#include "front/make/detail/art_area.h"
#include "front/make/detail/contents.h"
#include "front/make/detail/dos_program.h"
#include "front/make/detail/site.h"
#include "front/record/recorder.h"
#include "front/record/timeline.h"

namespace yex {

namespace {

void WriteTextFile(OutputFolder& folder, const std::string& name, const std::string& text) {
  folder.Write(name, text.data(), text.size());
}

void WriteSite(OutputFolder& folder, const Site& site, const ArtNames& names, const IntroOptions& intro,
               const UserPicture& picture, const std::vector<uint8_t>& infoFile) {
  folder.MakeFolder("site");
  // Entries list a folder before what it holds, so writing them in order means each parent folder
  // exists by the time a file needs it.
  for (const SiteEntry& entry : site.entries) {
    std::string name = "site/" + entry.path;
    if (entry.folder) {
      // Only the index.html at the top of the site is filled; one in a subfolder has a longer path
      // and is copied as it is.
      folder.MakeFolder(name);
    } else if (entry.path == "index.html") {
      WriteTextFile(folder, name, FillArtTag(std::string(entry.bytes.begin(), entry.bytes.end()), Query(names)));
    } else {
      folder.Write(name, entry.bytes.data(), entry.bytes.size());
    }
  }
  // The art is written after the copied entries, under the names that the page's tag was given
  // above.
  if (!names.picture.empty()) {
    std::vector<uint8_t> bytes = SitePicture(intro, picture);
    folder.Write("site/" + names.picture, bytes.data(), bytes.size());
  }
  // The page gets the information file as the user gave it, not the cell layout that goes into
  // INTRO.EXE.
  if (!names.info.empty()) folder.Write("site/" + names.info, infoFile.data(), infoFile.size());
}

int WriteGif(const IntroOptions& intro, OutputFolder& folder) {
  // A copy, because the effect and the seed are set for the recording alone.
  IntroOptions run = intro;
  run.effect = EffectNamed(kGifEffect);
  // A seed the user chose is kept, 0 included, since the test is for presence and not for value.
  if (!run.seed) run.seed = 0;
  RecordOptions record;
  record.keyAt = kGifKeyAt;
  OutputFile gif(folder.PathOf("intro.gif"));
  return RecordGifTo(run, record, gif);
}

}  // namespace

// The options are bound to the fields of o by reference, so o must outlive the parsing of the
// command line.
CLI::App* AddMakeCommand(CLI::App& app, MakeOptions& o) {
  CLI::App* make =
      app.add_subcommand("make", "Make the intro with your own --picture and --info into a new folder: the DOS program "
                                 "INTRO.EXE, a GIF of it, the web site and a README.TXT");
  make->add_option("--out", o.out, "The folder to make; it must be new or empty")
      ->check(cli::FileName())
      ->option_text("DIR")
      ->required();
  make->add_option("--site", o.site,
                   "The built web site to copy (default: the installed one, or the build tree's build/web/site)")
      ->check(cli::FileName())
      ->option_text("DIR");
  make->add_flag("--no-site", o.noSite, "Make no site/ folder");
  make->footer("--picture, --info and --verbose go before or after 'make'; at least one of the two files is needed.");
  // Lets options that make does not know go up to the parent command, which is how --picture works
  // after 'make' too.
  make->fallthrough();
  return make;
}

int Make(const IntroOptions& intro, const MakeOptions& options, const UserPicture& picture,
         const std::vector<uint8_t>& info, const std::vector<uint8_t>& infoFile) {
  if (intro.picture.empty() && intro.info.empty()) {
    throw UsageError("'yexintro make' needs --picture FILE, --info FILE or both");
  }
  if (options.noSite && !options.site.empty()) throw UsageError("--site and --no-site do not go together");
  if (BuiltDosProgramSize == 0) {
    throw UsageError("this build of yexintro has no DOS program to make INTRO.EXE from (g++ could not make "
                     "16-bit code where it was built and no YEX_DOS_EXE named one, or YEX_EMBED_DOS was off)");
  }
  Site site;
  // Every site file is in memory from here on, so a missing or unreadable site stops the command
  // before any output. With --no-site the entries stay empty and unused.
  if (!options.noSite) site = ReadSite(FindSite(options.site));
  // Whether art was given is judged by the option's file name, not by whether its bytes are empty;
  // null keeps the intro's own art for that slot.
  std::vector<uint8_t> exe = WithArt(std::vector<uint8_t>(BuiltDosProgram, BuiltDosProgram + BuiltDosProgramSize),
                                     intro.picture.empty() ? nullptr : &picture, intro.info.empty() ? nullptr : &info);
  return RunInterruptible([&] {
    // The folder object lives inside the interruptible run, so it is destroyed, committed or not,
    // before Make returns.
    OutputFolder folder(options.out);
    folder.Write("INTRO.EXE", exe.data(), exe.size());
    WriteTextFile(folder, "dosbox.conf", DosboxConf());
    WriteTextFile(folder, "README.TXT", ReadmeText(intro, !options.noSite));
    if (!options.noSite) WriteSite(folder, site, NamesFor(intro, picture), intro, picture, infoFile);
    int code = WriteGif(intro, folder);
    // A failed recording returns its own code and skips the commit; an exception from any write
    // above skips it as well.
    if (code != 0) return code;
    // Must stay the last step: anything written after it would not be covered by the
    // all-or-nothing order.
    folder.Commit();
    return 0;
  });
}

}  // namespace yex
