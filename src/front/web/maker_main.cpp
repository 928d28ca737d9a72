// The maker page's module (make.html): the user's picture and screen read
// as `yexintro make` reads them, --quantize included, and the files `make`
// writes made from them with the same code (front/make's contents and art
// area), byte for byte. It runs no intro: the page plays the art with the
// intro's own module. The page hands files in and takes the made ones out
// through the exports below.
#include <emscripten.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "front/make/detail/art_area.h"
#include "front/make/detail/contents.h"
#include "front/make/detail/dos_program.h"
#include "pc/options.h"
#include "sc5/png_picture.h"
#include "sc5/sc5_file.h"
#include "screen/info_screen.h"

namespace yex {

namespace {

// What the page hands in: a picture, an information screen, or the site's
// index.html, whose art tag the site's copy gets filled.
enum class Incoming { Picture = 0, Info = 1, Page = 2 };

struct MadeFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

struct Maker {
  std::vector<uint8_t> incoming;
  IntroOptions intro;  // picture and info: the names the files were given
  UserPicture picture;
  std::vector<uint8_t> info, infoFile;
  std::string page;
  std::vector<std::string> notes;  // what --verbose says of the last file taken
  std::vector<MadeFile> made;
  std::string message;
};
Maker g_maker;

void Take(Incoming kind, const std::string& name, bool quantize) {
  Maker& m = g_maker;
  m.notes.clear();
  if (kind == Incoming::Picture) {
    UserPicture picture = UserPictureFromBytes(m.incoming, name, quantize);
    picture.file = m.incoming;
    m.picture = std::move(picture);
    m.notes = m.picture.notes;
    m.intro.picture = name;
    m.intro.quantize = quantize;
  } else if (kind == Incoming::Info) {
    InfoScreen screen = ReadInfoScreen(m.incoming, name);
    for (const std::string& n : screen.notes) m.notes.push_back("'" + name + "': " + n);
    m.info = InfoScreenLayout(screen);
    m.infoFile = m.incoming;
    m.intro.info = name;
  } else {
    m.page.assign(m.incoming.begin(), m.incoming.end());
  }
}

void Add(const std::string& name, std::vector<uint8_t> bytes) { g_maker.made.push_back({name, std::move(bytes)}); }
void Add(const std::string& name, const std::string& text) {
  g_maker.made.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
}

// As Make does, in its order; the GIF and the rest of the site are the
// page's.
void MakeFiles(bool withSite) {
  Maker& m = g_maker;
  m.made.clear();
  if (m.intro.picture.empty() && m.intro.info.empty()) {
    throw UsageError("'yexintro make' needs --picture FILE, --info FILE or both");
  }
  if (BuiltDosProgramSize == 0) {
    throw UsageError("this build of the maker has no DOS program to make INTRO.EXE from (g++ could not make "
                     "16-bit code where it was built, or YEX_EMBED_DOS was off)");
  }
  if (withSite && m.page.find(kArtTag) == std::string::npos) {
    throw UsageError("the site's index.html has no empty " + std::string(kArtTag) + " tag to name the art in");
  }
  Add("INTRO.EXE", WithArt(std::vector<uint8_t>(BuiltDosProgram, BuiltDosProgram + BuiltDosProgramSize),
                           m.intro.picture.empty() ? nullptr : &m.picture, m.intro.info.empty() ? nullptr : &m.info));
  Add("dosbox.conf", DosboxConf());
  Add("README.TXT", ReadmeText(m.intro, withSite));
  if (!withSite) return;
  ArtNames names = NamesFor(m.intro, m.picture);
  Add("site/index.html", FillArtTag(m.page, Query(names)));
  if (!names.picture.empty()) Add("site/" + names.picture, SitePicture(m.intro, m.picture));
  if (!names.info.empty()) Add("site/" + names.info, m.infoFile);
}

template <typename Step>
int Checked(Step step) {
  try {
    step();
    g_maker.message.clear();
    return 1;
  } catch (const std::exception& e) {
    g_maker.message = e.what();
    return 0;
  }
}

std::string g_joined;

}  // namespace

}  // namespace yex

extern "C" {

// Makes room for the `size` bytes of a file of that kind (0 picture, 1
// information screen, 2 the site's index.html) called `name`, which the
// page then writes at yex_maker_bytes. Returns 1, or 0 when a file of that
// size is refused (yex_maker_message says why).
EMSCRIPTEN_KEEPALIVE int yex_maker_buffer(int kind, double size, const char* name) {
  using namespace yex;
  return Checked([&] {
    if (Incoming(kind) == Incoming::Picture) CheckPictureFileSize(size_t(size), name);
    if (Incoming(kind) == Incoming::Info) CheckInfoFileSize(size_t(size), name);
    g_maker.incoming.assign(size_t(size), 0);
  });
}

EMSCRIPTEN_KEEPALIVE uint8_t* yex_maker_bytes() { return yex::g_maker.incoming.data(); }

// Reads the bytes put into the buffer as --picture (with --quantize when
// `quantize` is 1) or --info read them; the last file taken of each kind is
// what the made files hold. Returns 1, or 0 when the file is refused (what
// was taken before stays).
EMSCRIPTEN_KEEPALIVE int yex_maker_take(int kind, const char* name, int quantize) {
  using namespace yex;
  int ok = Checked([&] { Take(Incoming(kind), name, quantize != 0); });
  g_maker.incoming.clear();
  g_maker.incoming.shrink_to_fit();
  return ok;
}

// Goes back to the intro's own picture (0) or screen (1).
EMSCRIPTEN_KEEPALIVE void yex_maker_forget(int kind) {
  using namespace yex;
  if (Incoming(kind) == Incoming::Picture) {
    g_maker.picture = UserPicture();
    g_maker.intro.picture.clear();
    g_maker.intro.quantize = false;
  } else if (Incoming(kind) == Incoming::Info) {
    g_maker.info.clear();
    g_maker.infoFile.clear();
    g_maker.intro.info.clear();
  }
}

// Why the last call was refused: one line, as the program says it.
EMSCRIPTEN_KEEPALIVE const char* yex_maker_message() { return yex::g_maker.message.c_str(); }

// What --verbose would say of the last file taken, a line each.
EMSCRIPTEN_KEEPALIVE const char* yex_maker_notes() {
  yex::g_joined.clear();
  for (const std::string& n : yex::g_maker.notes) yex::g_joined += n + "\n";
  return yex::g_joined.c_str();
}

// Makes INTRO.EXE, dosbox.conf, README.TXT and (withSite 1) the site's
// index.html and art, as `make` writes them. Returns how many files, or 0
// when they cannot be made (yex_maker_message says why).
EMSCRIPTEN_KEEPALIVE int yex_maker_make(int withSite) {
  using namespace yex;
  if (!Checked([&] { MakeFiles(withSite != 0); })) return 0;
  return int(g_maker.made.size());
}

// The art as the intro takes it, for the GIF's module (yex_gif_take): the
// picture (kind 0) or the screen's layout (1), empty for the intro's own;
// and whether the picture is in the screen layout (a PNG's).
EMSCRIPTEN_KEEPALIVE const uint8_t* yex_maker_art_data(int kind) {
  return kind == 0 ? yex::g_maker.picture.bytes.data() : yex::g_maker.info.data();
}
EMSCRIPTEN_KEEPALIVE double yex_maker_art_size(int kind) {
  return double(kind == 0 ? yex::g_maker.picture.bytes.size() : yex::g_maker.info.size());
}
EMSCRIPTEN_KEEPALIVE int yex_maker_art_screen_layout() { return yex::g_maker.picture.screenLayout ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE const char* yex_maker_file_name(int i) { return yex::g_maker.made[size_t(i)].name.c_str(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* yex_maker_file_data(int i) { return yex::g_maker.made[size_t(i)].bytes.data(); }
EMSCRIPTEN_KEEPALIVE double yex_maker_file_size(int i) { return double(yex::g_maker.made[size_t(i)].bytes.size()); }
}
