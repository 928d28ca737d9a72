#include "front/make/make.h"

#include "cli/values.h"
#include "files/output_file.h"
#include "front/make/detail/art_area.h"
#include "front/make/detail/dos_program.h"
#include "front/make/detail/site.h"
#include "front/record/recorder.h"
#include "front/record/timeline.h"

#ifndef YEX_VERSION
#define YEX_VERSION "0.0.0"
#endif

namespace yex {

namespace {

// The GIF: the wave-lines for ten seconds, then the user's screen.
constexpr double kGifKeyAt = 10;

// DOS text: CR LF line ends, and nothing beyond ASCII.
std::string DosText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\r\n";
    } else {
      out += (static_cast<unsigned char>(c) < 0x80) ? c : '?';
    }
  }
  return out;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The shipped settings, starting INTRO.EXE instead of YEXINTRO.EXE.
std::string DosboxConf() {
  std::string conf(reinterpret_cast<const char*>(BuiltDosboxConf), BuiltDosboxConfSize);
  std::string out;
  size_t start = 0;
  while (start < conf.size()) {
    size_t end = conf.find('\n', start);
    if (end == std::string::npos) end = conf.size();
    std::string line = conf.substr(start, end - start);
    if (line == "YEXINTRO") line = "INTRO";
    for (size_t at; (at = line.find("YEXINTRO.EXE")) != std::string::npos;) line.replace(at, 12, "INTRO.EXE");
    out += line + "\n";
    start = end + 1;
  }
  return DosText(out);
}

// The user's two files as the site names them; a PNG is what gives the
// screen layout.
struct ArtNames {
  std::string picture, info;
};

ArtNames NamesFor(const IntroOptions& intro, const UserPicture& picture) {
  ArtNames n;
  if (!intro.picture.empty()) n.picture = picture.screenLayout ? "picture.png" : "picture.sc5";
  if (!intro.info.empty()) n.info = "info.ans";
  return n;
}

std::string Query(const ArtNames& names) {
  std::string q;
  if (!names.picture.empty()) q = "picture=" + names.picture;
  if (!names.info.empty()) q += (q.empty() ? "" : "&") + std::string("info=") + names.info;
  return q;
}

std::string ReadmeText(const IntroOptions& intro, bool withSite) {
  std::string t = "YEX Intro with your own art\n"
                  "===========================\n"
                  "\n"
                  "Made by yexintro " YEX_VERSION " (yexintro make) from\n"
                  "    the picture             " +
                  (intro.picture.empty() ? std::string("the intro's own") : BaseName(intro.picture)) +
                  "\n"
                  "    the information screen  " +
                  (intro.info.empty() ? std::string("the intro's own") : BaseName(intro.info)) +
                  "\n"
                  "\n"
                  "Files:\n"
                  "    INTRO.EXE     the intro for MS-DOS, your art inside it\n"
                  "    dosbox.conf   DOSBox settings that start it\n"
                  "    intro.gif     a recording of it: the picture fades in, the wave-lines\n"
                  "                  run for ten seconds, then the information screen\n";
  if (withSite) t += "    site/         the intro for web browsers, your art beside its page\n";
  t += "    README.TXT    this file\n"
       "\n"
       "In DOSBox: go to this folder and type\n"
       "\n"
       "    dosbox -conf dosbox.conf\n"
       "\n"
       "(dosbox.conf mounts the folder as C: and starts INTRO; it sets\n"
       "cycles=fixed 22500 on the dynamic core, since with cycles=auto a real-mode\n"
       "program gets too few cycles for full-screen effects.)\n"
       "\n"
       "On a real PC or in FreeDOS: copy INTRO.EXE to the machine and type INTRO.\n"
       "It needs a 386 or later with a VGA, about 280 KB of free conventional\n"
       "memory and DOS in real mode: under EMM386 or in a Windows DOS box it says\n"
       "so and exits with code 1. Any key ends the effect; the information screen\n"
       "is left in the DOS text screen.\n";
  if (withSite) {
    t += "\n"
         "The site: put the folder site/ on any web server as it is. To try it on\n"
         "this machine (served to this machine only):\n"
         "\n"
         "    python3 -m http.server --directory site --bind 127.0.0.1 8000\n"
         "\n"
         "and open http://127.0.0.1:8000/ (browsers do not run it from a file).\n";
  }
  t += "\n"
       "The GIF: open intro.gif in a web browser or an image viewer, or post it.\n";
  return DosText(t);
}

void WriteTextFile(OutputFolder& folder, const std::string& name, const std::string& text) {
  folder.Write(name, text.data(), text.size());
}

void WriteSite(OutputFolder& folder, const Site& site, const ArtNames& names, const IntroOptions& intro,
               const UserPicture& picture, const std::vector<uint8_t>& infoFile) {
  folder.MakeFolder("site");
  for (const SiteEntry& entry : site.entries) {
    std::string name = "site/" + entry.path;
    if (entry.folder) {
      folder.MakeFolder(name);
    } else if (entry.path == "index.html") {
      WriteTextFile(folder, name, FillArtTag(std::string(entry.bytes.begin(), entry.bytes.end()), Query(names)));
    } else {
      folder.Write(name, entry.bytes.data(), entry.bytes.size());
    }
  }
  if (!names.picture.empty()) {
    // The page has no quantizer: it gets the picture as made. Otherwise
    // the file as it was read, not read again: what the page shows is what
    // INTRO.EXE and the GIF show.
    std::vector<uint8_t> bytes = intro.quantize && picture.screenLayout ? PngFromScreenPicture(picture) : picture.file;
    folder.Write("site/" + names.picture, bytes.data(), bytes.size());
  }
  if (!names.info.empty()) folder.Write("site/" + names.info, infoFile.data(), infoFile.size());
}

int WriteGif(const IntroOptions& intro, OutputFolder& folder) {
  IntroOptions run = intro;
  run.effect = EffectNamed("wave");
  if (!run.seed) run.seed = 0;
  RecordOptions record;
  record.keyAt = kGifKeyAt;
  OutputFile gif(folder.PathOf("intro.gif"));
  return RecordGifTo(run, record, gif);
}

}  // namespace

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
  if (!options.noSite) site = ReadSite(FindSite(options.site));
  std::vector<uint8_t> exe = WithArt(std::vector<uint8_t>(BuiltDosProgram, BuiltDosProgram + BuiltDosProgramSize),
                                     intro.picture.empty() ? nullptr : &picture, intro.info.empty() ? nullptr : &info);
  return RunInterruptible([&] {
    OutputFolder folder(options.out);
    folder.Write("INTRO.EXE", exe.data(), exe.size());
    WriteTextFile(folder, "dosbox.conf", DosboxConf());
    WriteTextFile(folder, "README.TXT", ReadmeText(intro, !options.noSite));
    if (!options.noSite) WriteSite(folder, site, NamesFor(intro, picture), intro, picture, infoFile);
    int code = WriteGif(intro, folder);
    if (code != 0) return code;
    folder.Commit();
    return 0;
  });
}

}  // namespace yex
