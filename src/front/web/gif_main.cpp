// The maker page's GIF (gif.js, run in a Web Worker): the recording `yexintro
// make` writes, by the program's own recorder and GIF writer, on the virtual
// clock, with the user's art as the maker module read it. The writer's
// packing runs on this one thread (front/record/detail/pipeline.h), which
// gives the same bytes. Progress goes to the page as the run goes.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "front/make/detail/contents.h"
#include "front/record/recorder.h"
#include "front/record/timeline.h"
#include "pc/options.h"

extern "C" {
// From gif_library.js: to the page, through the worker.
void yex_gif_progress(double done, double total);
}

namespace yex {

namespace {

struct GifArt {
  std::vector<uint8_t> incoming, picture, info;
  bool screenLayout = false;
  std::string message;
};
GifArt g_gif;

void OnProgress(uint64_t done, uint64_t total) { yex_gif_progress(double(done), double(total)); }

}  // namespace

}  // namespace yex

extern "C" {

// Room for `size` bytes of the art as the intro takes it (the layouts of
// UserPicture::bytes and InfoScreenLayout), which the page writes there.
EMSCRIPTEN_KEEPALIVE uint8_t* yex_gif_buffer(double size) {
  yex::g_gif.incoming.assign(size_t(size), 0);
  return yex::g_gif.incoming.data();
}

// What the buffer holds: the picture (kind 0; screenLayout 1 for a PNG's
// layout) or the information screen (1). An empty buffer is the intro's own.
EMSCRIPTEN_KEEPALIVE void yex_gif_take(int kind, int screenLayout) {
  using namespace yex;
  if (kind == 0) {
    g_gif.picture = std::move(g_gif.incoming);
    g_gif.screenLayout = screenLayout != 0;
  } else {
    g_gif.info = std::move(g_gif.incoming);
  }
  g_gif.incoming.clear();
}

// Writes the GIF to `path` in the module's memory file system, as make
// does: the wave-lines, ten seconds, then the screen. Returns the exit code
// of the run, or -1 when it failed (yex_gif_message says why).
EMSCRIPTEN_KEEPALIVE int yex_gif_make(const char* path) {
  using namespace yex;
  try {
    IntroOptions intro;
    intro.art.picture = g_gif.picture;
    intro.art.pictureScreenLayout = g_gif.screenLayout;
    intro.art.info = g_gif.info;
    intro.effect = EffectNamed(kGifEffect);
    intro.seed = 0;
    RecordOptions record;
    record.keyAt = kGifKeyAt;
    OutputFile gif(path);
    Progress::Observe(&OnProgress);
    int code = RecordGifTo(intro, record, gif);
    Progress::Observe(nullptr);
    return code;
  } catch (const std::exception& e) {
    Progress::Observe(nullptr);
    g_gif.message = e.what();
    return -1;
  }
}

EMSCRIPTEN_KEEPALIVE const char* yex_gif_message() { return yex::g_gif.message.c_str(); }
}
