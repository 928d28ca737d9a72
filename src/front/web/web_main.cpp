// The intro in a web page: the same Machine and models as on the desktop,
// a canvas for the frames and a <pre> for the information screen. The page
// (web/page.js) starts runs and posts keystrokes through the exports below.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "pc/options.h"
#include "render/present.h"
#include "front/web/web_clock.h"
#include "pc/textscreen.h"

extern "C" {
// From yex_library.js, each handing over to the page.
void yex_page_present(const uint8_t* rgba, int width, int height, double retrace);
void yex_page_mode(int graphics);
void yex_page_text(const uint16_t* cells, int columns, int rows, int cursorRow, int cursorColumn);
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
    yex_page_text(t.cells.data(), t.columns, t.rows, t.cursorRow, t.cursorColumn);
  }
};

CanvasPresenter g_presenter;
PageText g_text;
Machine* g_machine = nullptr;

void BeforeYield() { g_presenter.Flush(); }

}  // namespace

}  // namespace yex

extern "C" {

// One whole run. effect: 0 drawn, 1 trail, 2 wave; seed < 0 for the time of
// day now; blue < 0 to draw it. Returns the exit code.
EMSCRIPTEN_KEEPALIVE int yex_run(int effect, double seed, int blue) {
  using namespace yex;
  if (g_machine != nullptr) return -1;
  IntroOptions options;
  options.effect = effect == 1 ? Effect::Trail : effect == 2 ? Effect::Wave : Effect::Drawn;
  if (seed >= 0) options.seed = uint32_t(seed);
  if (blue >= 0) options.blue = blue;
  Machine machine(MakeWebClock(&BeforeYield), ConfigFor(options));
  machine.AddFrameSink(&g_presenter);
  machine.AddTextSink(&g_text);
  g_machine = &machine;
  int code = machine.Run();
  g_presenter.Flush();
  g_machine = nullptr;
  return code;
}

// A keystroke as the BIOS stores it: scan code high, character low.
EMSCRIPTEN_KEEPALIVE void yex_post_key(int keystroke) {
  if (yex::g_machine != nullptr) yex::g_machine->PostKey(uint16_t(keystroke));
}

EMSCRIPTEN_KEEPALIVE void yex_post_break() {
  if (yex::g_machine != nullptr) yex::g_machine->PostBreak();
}

}
