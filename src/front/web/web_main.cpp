// The intro in a web page: the same Machine and models as on the desktop,
// a canvas for the frames and a <pre> for the information screen. The page
// (web/page.js) hands over the user's picture and information screen,
// starts runs and posts keystrokes through the exports below.
#include <emscripten.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "front/web/detail/web_clock.h"
#include "pc/machine.h"
#include "pc/options.h"
#include "pc/textscreen.h"
#include "render/present.h"
#include "sc5/png_picture.h"
#include "sc5/sc5_file.h"
#include "screen/info_screen.h"

extern "C" {
// From yex_library.js, each handing over to the page.
void yex_page_present(const uint8_t* rgba, int width, int height, double retrace);
void yex_page_mode(int graphics);
void yex_page_text(const uint16_t* cells, int columns, int rows, int cursorRow, int cursorColumn,
                   int brightBackgrounds);
void yex_page_note(const char* text);
}

namespace yex {

namespace {

// Keeps the newest retrace's picture as RGBA, ready for the canvas; the
// clock hands it over when the page gets control.
class CanvasPresenter final : public FrameSink {
 public:
  CanvasPresenter() : rgba_(kFrameBytes) {}

  void OnRetrace(uint64_t k, const FrameView& frame) override {
    retrace_ = k;
    uint32_t argb[256];
    PaletteToArgb(frame, argb);
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
      // 0xAARRGGBB to the canvas's byte order R, G, B, A.
      uint32_t c = argb[i];
      lut[i] = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
    }
    for (int i = 0; i < kFrameBytes; ++i) rgba_[i] = lut[frame.pixels[i]];
    fresh_ = true;
  }

  void OnModeChange(bool graphics) override {
    Flush();
    yex_page_mode(graphics ? 1 : 0);
  }

  void Flush() {
    if (!fresh_) return;
    fresh_ = false;
    yex_page_present(reinterpret_cast<const uint8_t*>(rgba_.data()), 320, 200, double(retrace_));
  }

 private:
  std::vector<uint32_t> rgba_;
  uint64_t retrace_ = 0;
  bool fresh_ = false;
};

// The text screen as the program left it goes to the page when it ends.
class PageText final : public TextSink {
 public:
  void OnConsole(ConsoleOp, uint8_t, uint8_t) override {}
  void OnExit(int) override {
    const model::TextScreen& t = model::TheTextScreen;
    if (!t.active) return;
    yex_page_text(t.cells.data(), t.columns, t.rows, t.cursorRow, t.cursorColumn, t.brightBackgrounds ? 1 : 0);
  }
};

// What a run stopped by the page returns.
constexpr uint8_t kStoppedCode = 255;

CanvasPresenter g_presenter;
PageText g_text;
Machine* g_machine = nullptr;
bool g_stop = false;

// A run asked to stop (yex_stop) ends here, as the program's exit would.
void BeforeYield() {
  g_presenter.Flush();
  if (g_stop) {
    g_stop = false;
    throw ProgramExit{kStoppedCode};
  }
}

// The user's own picture and information screen, read as --picture and
// --info read them, and kept for every run of the page.
enum class Art { Picture = 0, Info = 1 };

struct UserArt {
  std::vector<uint8_t> incoming;  // a file's bytes, as the page fetched them
  UserPicture picture;
  std::vector<uint8_t> info;
  std::string message;  // what was wrong with the last file
};
UserArt g_art;

void CheckArtSize(Art kind, size_t size, const std::string& name) {
  if (kind == Art::Picture) {
    CheckPictureFileSize(size, name);
  } else {
    CheckInfoFileSize(size, name);
  }
}

// Reads the incoming bytes into what the runs show.
void TakeArt(Art kind, const std::string& name) {
  if (kind == Art::Picture) {
    g_art.picture = UserPictureFromBytes(g_art.incoming, name);
    for (const std::string& n : g_art.picture.notes) yex_page_note(n.c_str());
  } else {
    InfoScreen screen = ReadInfoScreen(g_art.incoming, name);
    for (const std::string& n : screen.notes) yex_page_note(("'" + name + "': " + n).c_str());
    g_art.info = InfoScreenLayout(screen);
  }
}

// A refusal of the exports below, kept for yex_art_message.
int Refused(const char* why) {
  g_art.message = why;
  return 0;
}

// Runs one step of taking a file; false, with the message kept, when the
// step refused it.
template <typename Step>
bool Checked(Step step) {
  try {
    step();
    g_art.message.clear();
    return true;
  } catch (const std::exception& e) {
    g_art.message = e.what();
    return false;
  }
}

}  // namespace

}  // namespace yex

extern "C" {

// One whole run. effect: a place in the table of effects (effects.js lists
// their names in its order), < 0 to draw it; seed < 0 for the time of day
// now; blue < 0 to draw it. Returns the exit code.
EMSCRIPTEN_KEEPALIVE int yex_run(int effect, double seed, int blue) {
  using namespace yex;
  if (g_machine != nullptr) return -1;
  IntroOptions options;
  options.effect = effect;
  options.art.picture = g_art.picture.bytes;
  options.art.pictureScreenLayout = g_art.picture.screenLayout;
  options.art.info = g_art.info;
  if (seed >= 0) options.seed = uint32_t(seed);
  if (blue >= 0) options.blue = blue;
  Machine machine(MakeWebClock(&BeforeYield), ConfigFor(options));
  machine.AddFrameSink(&g_presenter);
  machine.AddTextSink(&g_text);
  g_machine = &machine;
  g_stop = false;
  int code = machine.Run();
  g_presenter.Flush();
  g_machine = nullptr;
  return code;
}

// Makes room for the `size` bytes of a picture (kind 0) or an information
// screen (1) called `name`, which the page then writes at yex_art_bytes.
// Returns 1, or 0 when a file of that size is refused (yex_art_message
// says why).
EMSCRIPTEN_KEEPALIVE int yex_art_buffer(int kind, double size, const char* name) {
  using namespace yex;
  if (g_machine != nullptr) return Refused("the intro is running");
  return Checked([&] {
    CheckArtSize(Art(kind), size_t(size), name);
    g_art.incoming.assign(size_t(size), 0);
  })
             ? 1
             : 0;
}

EMSCRIPTEN_KEEPALIVE uint8_t* yex_art_bytes() { return yex::g_art.incoming.data(); }

// Reads the bytes put into the buffer; the intro shows them from the next
// run on. Returns 1, or 0 when the file is refused.
EMSCRIPTEN_KEEPALIVE int yex_art_take(int kind, const char* name) {
  using namespace yex;
  if (g_machine != nullptr) return Refused("the intro is running");
  bool ok = Checked([&] { TakeArt(Art(kind), name); });
  g_art.incoming.clear();
  g_art.incoming.shrink_to_fit();
  return ok ? 1 : 0;
}

// Why the last file was refused, one line as the desktop program says it.
EMSCRIPTEN_KEEPALIVE const char* yex_art_message() { return yex::g_art.message.c_str(); }

// A keystroke as the BIOS stores it: scan code high, character low.
EMSCRIPTEN_KEEPALIVE void yex_post_key(int keystroke) {
  if (yex::g_machine != nullptr) yex::g_machine->PostKey(uint16_t(keystroke));
}

// Ends the run at its next wait, at once: the maker page starts the intro
// again with other art. The run returns 255.
EMSCRIPTEN_KEEPALIVE void yex_stop() {
  if (yex::g_machine != nullptr) yex::g_stop = true;
}

EMSCRIPTEN_KEEPALIVE void yex_post_break() {
  if (yex::g_machine != nullptr) yex::g_machine->PostBreak();
}
}
