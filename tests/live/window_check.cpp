// yex-window-check: judges what a live window showed, against what the
// same intro shows on the virtual clock.
//
//   yex-window-check picture trail|wave SHOT.png [BLUE]   the picture in its own
//       colours, every pixel (trail: after the effect, wave: lines allowed
//       behind it, and some required)
//   yex-window-check trail-running SHOT.png        the trail at work: the
//       gradient palette's colours only, and the picture changed by it
//   yex-window-check differ A.png B.png            the two differ (the
//       effect moves)
//   yex-window-check text trail|wave SHOT.png [WxH]  the information screen
//       drawn in the window, with or without the cursor (in a window of
//       WxH, 1280x960 unless given)
//   yex-window-check log trail|wave FILE           timing from --frame-log
//   yex-window-check close WINDOW-ID               asks the window to close,
//       as a window manager's close button does (WM_DELETE_WINDOW)
//
// Screenshots are of the window's inside at its default 1280x960 (unless
// said); each picture pixel is read at the centre of the screen pixels it
// covers.
#include <X11/Xlib.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "effects/trail.h"
#include "pc/frame.h"
#include "pc/machine.h"
#include "pc/options.h"
#include "render/present.h"
#include "render/textscreen_render.h"
#include "intro/intro.h"
#include "picture/picture.h"
#include "runtime/runtime.h"
#include "pc/textscreen.h"
#include "vga/buffers.h"
#include "vga/palette.h"

namespace {

struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0x00RRGGBB
  uint32_t At(int x, int y) const { return px[size_t(y) * w + x] & 0xFFFFFF; }
};

Image ReadPng(const char* path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path)) {
    std::fprintf(stderr, "cannot read %s: %s\n", path, img.message);
    std::exit(2);
  }
  img.format = PNG_FORMAT_BGRA;
  Image out;
  out.w = int(img.width);
  out.h = int(img.height);
  out.px.resize(size_t(out.w) * out.h);
  if (!png_image_finish_read(&img, nullptr, out.px.data(), 0, nullptr)) {
    std::fprintf(stderr, "cannot read %s: %s\n", path, img.message);
    std::exit(2);
  }
  return out;
}

// The colour shown for source pixel (x, y) of a sw x sh image.
uint32_t Sample(const Image& shot, int x, int y, int sw, int sh) {
  int sx = int((x + 0.5) * shot.w / sw);
  int sy = int((y + 0.5) * shot.h / sh);
  return shot.At(sx, sy);
}

struct Expected {
  std::vector<uint8_t> pixels, palette;
  uint32_t rgb[256];
};

// The picture screen as the intro puts it up, with the colour table the
// fade ends on: entries 15..255 white after the trail, the mode's defaults
// before the wave-lines.
Expected PictureScreen(bool trail, bool gradient, int blue = -1) {
  yex::Machine machine(yex::MakeVirtualClock(), yex::MachineConfig{});
  Expected e;
  machine.RunWith([&] {
    RuntimeStartUp();
    SetGraphicsMode();
    AllocateOffscreenBuffers();
    DrawIntroPicture();
    LoadPicturePalette();
    if (trail) {
      SetAllWhite();
      LoadPicturePalette();
      if (gradient) LoadGradientPalette();
    }
    if (blue >= 0) {
      SetColor(30, 0, 0, uint8_t(blue));
      SetColor(31, 0, 0, uint8_t(blue + 10));
      SetColor(32, 0, 0, uint8_t(blue + 20));
    }
    yex::FrameView v = machine.Frame();
    e.pixels.assign(v.pixels, v.pixels + yex::kFrameBytes);
    e.palette.assign(v.palette, v.palette + yex::kPaletteBytes);
  });
  yex::FrameView v{e.pixels.data(), e.palette.data(), false};
  uint32_t argb[256];
  yex::PaletteToArgb(v, argb);
  for (int i = 0; i < 256; ++i) e.rgb[i] = argb[i] & 0xFFFFFF;
  return e;
}

bool IsSize(const Image& shot, const char* path, int w, int h) {
  if (shot.w == w && shot.h == h) return true;
  std::fprintf(stderr, "%s is %dx%d, not the window's %dx%d\n", path, shot.w, shot.h, w, h);
  return false;
}

bool Is1280x960(const Image& shot, const char* path) { return IsSize(shot, path, 1280, 960); }

int CheckPicture(bool trail, const char* path, int blue) {
  Image shot = ReadPng(path);
  if (!Is1280x960(shot, path)) return 1;
  Expected e = PictureScreen(trail, false, blue);
  std::set<uint32_t> background = {e.rgb[0]};
  if (!trail) background = {e.rgb[0], e.rgb[30], e.rgb[31], e.rgb[32]};
  long wrong = 0, lines = 0, pictureCols = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint8_t index = e.pixels[y * 320 + x];
      uint32_t got = Sample(shot, x, y, 320, 200);
      bool ok = got == e.rgb[index];
      if (!ok && index == 0 && !trail && background.count(got) != 0) {
        ok = true;
        ++lines;
      }
      if (index != 0 && (x < 25 || x > 280)) ++pictureCols;
      if (!ok && wrong++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  if (pictureCols != 0) std::printf("picture pixels outside columns 25..280: %ld\n", pictureCols);
  std::printf("%s: %ld of 64000 pixels wrong, %ld wave-line pixels\n", path, wrong, lines);
  if (wrong != 0) {
    std::printf("first at (%d, %d): shown %06x, expected %06x\n", firstX, firstY,
                Sample(shot, firstX, firstY, 320, 200), e.rgb[e.pixels[firstY * 320 + firstX]]);
  }
  if (!trail && lines == 0) std::printf("no wave-lines seen\n");
  return wrong == 0 && pictureCols == 0 && (trail || lines > 0) ? 0 : 1;
}

int CheckTrailRunning(const char* path) {
  Image shot = ReadPng(path);
  if (!Is1280x960(shot, path)) return 1;
  Expected e = PictureScreen(true, true);
  std::set<uint32_t> gradient(e.rgb, e.rgb + 256);
  long foreign = 0, changed = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint32_t got = Sample(shot, x, y, 320, 200);
      if (gradient.count(got) == 0) ++foreign;
      if (got != e.rgb[e.pixels[y * 320 + x]]) ++changed;
    }
  }
  std::printf("%s: %ld pixels outside the gradient, %ld changed by the trail\n", path, foreign, changed);
  return foreign == 0 && changed > 0 ? 0 : 1;
}

int CheckDiffer(const char* a, const char* b) {
  Image x = ReadPng(a), y = ReadPng(b);
  long differ = 0;
  if (x.w == y.w && x.h == y.h) {
    for (size_t i = 0; i < x.px.size(); ++i) differ += (x.px[i] & 0xFFFFFF) != (y.px[i] & 0xFFFFFF);
  }
  std::printf("%s and %s: %ld screen pixels differ\n", a, b, differ);
  return differ > 0 ? 0 : 1;
}

int CheckText(bool trail, const char* path, const char* size) {
  Image shot = ReadPng(path);
  int windowW = 1280, windowH = 960;
  if (size != nullptr && std::sscanf(size, "%dx%d", &windowW, &windowH) != 2) {
    std::fprintf(stderr, "not a size: %s\n", size);
    return 2;
  }
  if (!IsSize(shot, path, windowW, windowH)) return 1;
  yex::IntroOptions options;
  options.effect = trail ? yex::EffectNamed("trail") : yex::EffectNamed("wave");
  yex::Machine machine(yex::MakeVirtualClock(), yex::ConfigFor(options));
  machine.ScheduleKey(yex::SecondsToTicks(3), 0x3920);
  machine.Run();
  int best = -1;
  long bestWrong = 0;
  for (int cursor = 0; cursor < 2; ++cursor) {
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    yex::RenderTextScreen(model::TheTextScreen, cursor == 1, argb, &w, &h);
    long wrong = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) wrong += Sample(shot, x, y, w, h) != (argb[size_t(y) * w + x] & 0xFFFFFF);
    }
    if (best < 0 || wrong < bestWrong) {
      best = cursor;
      bestWrong = wrong;
    }
  }
  std::printf("%s: %ld text-screen pixels wrong (cursor %s)\n", path, bestWrong, best == 1 ? "shown" : "hidden");
  return bestWrong == 0 ? 0 : 1;
}

struct LogLine {
  unsigned long long k;
  double ms;
  int blanked;
  unsigned long long palette, frame;
};

uint64_t PaletteSum(const std::vector<uint8_t>& p) { return yex::Checksum(p.data(), p.size()); }

int CheckLog(bool trail, const char* path) {
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) {
    std::perror(path);
    return 2;
  }
  std::vector<LogLine> lines;
  LogLine l{};
  while (std::fscanf(f, "%llu %lf %d %llx %llx", &l.k, &l.ms, &l.blanked, &l.palette, &l.frame) == 5)
    lines.push_back(l);
  std::fclose(f);
  if (lines.size() < 3) {
    std::printf("%s: only %zu lines\n", path, lines.size());
    return 1;
  }
  const double retraceMs = 1000.0 / yex::kRetraceHz;
  long missed = 0;
  for (size_t i = 1; i < lines.size(); ++i) missed += long(lines[i].k - lines[i - 1].k) - 1;
  std::printf("%s: %zu retraces, %ld of them passed while the intro was busy\n", path, lines.size(), missed);

  // The colour tables the fades end on.
  Expected own = PictureScreen(trail, false);
  std::vector<uint8_t> black(yex::kPaletteBytes, 0);
  const uint64_t white = PaletteSum(std::vector<uint8_t>(yex::kPaletteBytes, 63));
  std::vector<uint64_t> targets;
  std::vector<std::string> names;
  if (trail) {
    targets = {PaletteSum(PictureScreen(true, true).palette), PaletteSum(own.palette), PaletteSum(black)};
    names = {"fade in", "fade back to the picture", "fade out"};
  } else {
    targets = {PaletteSum(own.palette), PaletteSum(black)};
    names = {"fade in", "fade out"};
  }
  int failures = 0;
  size_t from = 0;
  std::vector<size_t> ends;
  for (size_t t = 0; t < targets.size(); ++t) {
    size_t end = from;
    while (end < lines.size() && lines[end].palette != targets[t]) ++end;
    if (end == lines.size()) {
      std::printf("%s: its colours never shown\n", names[t].c_str());
      return 1;
    }
    // Back to the retrace the fade started from: all white, or the colours
    // the screen had before it. A step shown one retrace late (the intro's
    // thread woke too late, on a loaded machine) is counted apart.
    const uint64_t base = lines[from].palette;
    size_t start = end;
    while (start > from && lines[start].palette != white && lines[start].palette != base) --start;
    long late = 0;
    for (size_t i = start + 1; i <= end; ++i) {
      late += long(lines[i].k - lines[i - 1].k) - 1;
      if (i < end) late += lines[i].palette == lines[i - 1].palette;
    }
    unsigned long long retraces = lines[end].k - lines[start].k + 1;
    double ms = lines[end].ms - lines[start].ms + retraceMs;
    std::printf("%s: %llu retraces shown, %.1f ms (retrace %llu to %llu)", names[t].c_str(), retraces, ms,
                lines[start].k, lines[end].k);
    if (late != 0) std::printf(", %ld steps one retrace late", late);
    std::printf("\n");
    if (late > 4 || retraces != 64 + (unsigned long long)late || std::fabs(ms - double(retraces) * retraceMs) > 20) {
      ++failures;
    }
    ends.push_back(end);
    from = end + 1;
  }
  if (trail) {
    // The picture stays from the fade's last retrace; the fade's 64th step
    // waits one retrace, the pause follows, the fade out's first step waits
    // the next retrace and shows at the one after: a second and two to
    // three retraces.
    size_t shown = ends[1], next = shown;
    while (next < lines.size() && lines[next].palette == lines[shown].palette) ++next;
    if (next < lines.size()) {
      double hold = lines[next].ms - lines[shown].ms;
      double pause = hold - 2 * retraceMs;
      std::printf("picture held %.1f ms: %.1f ms beyond two retraces\n", hold, pause);
      // Both ends are stamped when the intro's thread saw them, which on a
      // loaded machine may be milliseconds after the retrace itself; the
      // pause itself sleeps to its deadline and never ends early.
      if (pause < 1000 - 15 || pause > 1000 + retraceMs + 30) ++failures;
    }
  }
  std::printf("last retrace shows %s\n", lines.back().palette == PaletteSum(black) ? "black" : "something else");
  if (lines.back().palette != PaletteSum(black)) ++failures;
  return failures == 0 ? 0 : 1;
}

int CloseWindow(const char* id) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = Window(std::strtoul(id, nullptr, 0));
  ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, ev.xclient.window, False, NoEventMask, &ev);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: yex-window-check picture|trail-running|differ|text|log ...\n");
    return 2;
  }
  std::string what = argv[1];
  bool trail = std::strcmp(argv[2], "trail") == 0;
  if (what == "picture" && argc >= 4) return CheckPicture(trail, argv[3], argc > 4 ? std::atoi(argv[4]) : -1);
  if (what == "trail-running" && argc == 3) return CheckTrailRunning(argv[2]);
  if (what == "differ" && argc == 4) return CheckDiffer(argv[2], argv[3]);
  if (what == "text" && (argc == 4 || argc == 5)) return CheckText(trail, argv[3], argc == 5 ? argv[4] : nullptr);
  if (what == "log" && argc == 4) return CheckLog(trail, argv[3]);
  if (what == "close" && argc == 3) return CloseWindow(argv[2]);
  std::fprintf(stderr, "yex-window-check: bad arguments\n");
  return 2;
}
