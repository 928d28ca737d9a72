// yex-pixels-check: what the pixel modes left in a real terminal, for
// tests/live/pixels_live.sh.
//
//   yex-pixels-check compare SHOT.png RECORD.raw
//       The picture the trail leaves standing (the longest run of equal
//       frames in the recording) is in the screenshot: found by where its
//       coloured part lies, 4:3 within 1% (each pixel 1.2 times as tall as
//       wide), every pixel within 2 levels of the frame's colour there.
//   yex-pixels-check blank SHOT.png
//       No picture left: black, but for a cursor and a little text.
//   yex-pixels-check like SHOT.png PICTURE.png RECORD.raw [held] [cube]
//       The shot looks like one of the recording's frames (with "held", the
//       standing picture; with "cube", in the 256-colour palette's colours,
//       for a terminal given no 24-bit colour): PICTURE.png, a shot of the standing picture,
//       says where the frame lies. 93% of the frame's pixels, seen at
//       their centres, must be within 2 levels of one frame's or of one of
//       the five after it (a shot may catch the terminal between frames); with "cube",
//       for half blocks, which cannot show each pixel, 75% of the blocks of
//       20x20 VGA pixels, averaged, within 32 levels.
//   yex-pixels-check differ A.png B.png
//       The two shots differ in more than 0.1% of their pixels.
//   yex-pixels-check cursor SHOT.png
//       Something is lit in the top left corner, where `clear` and a line
//       leave the cursor.
//   yex-pixels-check probe
//       Run in the terminal: asks it whether the cursor is shown (DECRQM
//       25), xterm's private colour registers mode (DECRQM 1070) and whether
//       it still holds the kitty image; prints "cursor=N private=N image=...".
//       A placement it makes is left, at the cursor; inside tmux it is
//       passed through, unanswered.
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t kRecord = 64000 + 768 + 1;

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

bool ReadPng(const char* path, Image* image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) return false;
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) return false;
  image->width = int(png.width);
  image->height = int(png.height);
  image->rgb.resize(size_t(image->width) * size_t(image->height));
  for (size_t i = 0; i < image->rgb.size(); ++i) {
    image->rgb[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  }
  return true;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Record `i` of a raw recording as 320x200 RGB.
Image RecordFrame(const std::string& d, size_t i) {
  const uint8_t* r = reinterpret_cast<const uint8_t*>(d.data()) + i * kRecord;
  Image frame;
  frame.width = 320;
  frame.height = 200;
  frame.rgb.resize(64000);
  auto level = [](uint8_t l) { return uint32_t((unsigned(l & 63) * 255 + 31) / 63); };
  for (int p = 0; p < 64000; ++p) {
    const uint8_t* c = r + 64000 + 3 * r[p];
    frame.rgb[size_t(p)] = level(c[0]) << 16 | level(c[1]) << 8 | level(c[2]);
  }
  return frame;
}

// The frame that stands longest, as 320x200 RGB.
bool HeldFrame(const char* path, Image* frame) {
  const std::string d = ReadFile(path);
  const size_t n = d.size() / kRecord;
  size_t best = 0, bestLength = 0;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && d.compare(j * kRecord, kRecord, d, i * kRecord, kRecord) == 0) ++j;
    if (j - i > bestLength && !(d[i * kRecord + kRecord - 1] & 1)) {
      best = i;
      bestLength = j - i;
    }
    i = j;
  }
  if (bestLength < 35) return false;
  *frame = RecordFrame(d, best);
  std::printf("held frame: record %zu, %zu retraces\n", best, bestLength);
  return true;
}

// Not black, with a little room for a terminal's idea of black.
bool Lit(uint32_t rgb) { return (rgb >> 16 & 0xFF) > 8 || (rgb >> 8 & 0xFF) > 8 || (rgb & 0xFF) > 8; }

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // [x0, x1) x [y0, y1)
  void Add(int x, int y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x + 1);
    y1 = std::max(y1, y + 1);
  }
  bool empty() const { return x1 < 0; }
};

Box LitBox(const Image& image) {
  Box box;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (Lit(image.At(x, y))) box.Add(x, y);
  return box;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  }
  return true;
}

int Compare(const char* shotPath, const char* recordPath) {
  Image shot, frame;
  if (!ReadPng(shotPath, &shot)) return std::fprintf(stderr, "cannot read %s\n", shotPath), 2;
  if (!HeldFrame(recordPath, &frame)) return std::fprintf(stderr, "no frame stands in %s\n", recordPath), 2;
  const Box source = LitBox(frame), shown = LitBox(shot);
  if (shown.empty()) return std::printf("nothing drawn\n"), 1;
  // Pixels of the screen to a pixel of the frame, across and down.
  const double sx = double(shown.x1 - shown.x0) / (source.x1 - source.x0);
  const double sy = double(shown.y1 - shown.y0) / (source.y1 - source.y0);
  const double aspect = sy / sx;
  const double left = shown.x0 - source.x0 * sx, top = shown.y0 - source.y0 * sy;
  std::printf("frame at %.1f,%.1f, %.1fx%.1f pixels, each %.3f x %.3f: %.4f as tall as wide\n", left, top, 320 * sx,
              200 * sy, sx, sy, aspect);
  if (std::abs(aspect / 1.2 - 1) > 0.01) return std::printf("not 4:3\n"), 1;
  // Each screen pixel against the frame's pixel under its centre; one on a
  // boundary between two source pixels may show either.
  long checked = 0, wrong = 0;
  for (int y = int(std::ceil(top)); y < int(top + 200 * sy); ++y) {
    for (int x = int(std::ceil(left)); x < int(left + 320 * sx); ++x) {
      if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
      ++checked;
      bool ok = false;
      for (double dy : {0.0, -0.6, 0.6}) {
        for (double dx : {0.0, -0.6, 0.6}) {
          const int fx = int((x + 0.5 + dx - left) / sx), fy = int((y + 0.5 + dy - top) / sy);
          if (fx < 0 || fy < 0 || fx >= 320 || fy >= 200) continue;
          ok = ok || Near(shot.At(x, y), frame.At(fx, fy), 2);
        }
      }
      if (!ok && wrong++ < 5) {
        const int fx = int((x + 0.5 - left) / sx), fy = int((y + 0.5 - top) / sy);
        std::printf("at %d,%d: %06X, the frame's %d,%d is %06X\n", x, y, shot.At(x, y), fx, fy, frame.At(fx, fy));
      }
    }
  }
  std::printf("%ld of %ld pixels off\n", wrong, checked);
  return wrong == 0 && checked > 0 ? 0 : 1;
}

// Where the frame lies in a shot of the standing picture.
struct Placement {
  double left = 0, top = 0, sx = 1, sy = 1;
};

// By the mean and spread of the lit pixels' places, which a few pixels more
// or less at an edge (a spark that half blocks average away) hardly move.
bool Place(const Image& picture, const Image& held, Placement* p) {
  struct Moments {
    double n = 0, x = 0, y = 0, xx = 0, yy = 0;
  };
  auto moments = [](const Image& image) {
    Moments m;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (!Lit(image.At(x, y))) continue;
        const double cx = x + 0.5, cy = y + 0.5;
        m.n += 1, m.x += cx, m.y += cy, m.xx += cx * cx, m.yy += cy * cy;
      }
    }
    return m;
  };
  const Moments s = moments(held), d = moments(picture);
  if (s.n < 100 || d.n < 100) return false;
  const double smx = s.x / s.n, smy = s.y / s.n, dmx = d.x / d.n, dmy = d.y / d.n;
  const double ssx = std::sqrt(s.xx / s.n - smx * smx), ssy = std::sqrt(s.yy / s.n - smy * smy);
  const double dsx = std::sqrt(d.xx / d.n - dmx * dmx), dsy = std::sqrt(d.yy / d.n - dmy * dmy);
  p->sx = dsx / ssx;
  p->sy = dsy / ssy;
  p->left = dmx - smx * p->sx;
  p->top = dmy - smy * p->sy;
  return true;
}

// The mean colour of the middle of each block of 10x10 frame pixels (its
// edges may be another cell's), in the frame or where it lies in the shot.
constexpr int kBlock = 20, kBlocksAcross = 320 / kBlock, kBlocksDown = 200 / kBlock;

std::vector<uint32_t> Blocks(const Image& image, const Placement* p) {
  std::vector<uint32_t> out;
  for (int by = 0; by < kBlocksDown; ++by) {
    for (int bx = 0; bx < kBlocksAcross; ++bx) {
      double x0 = bx * kBlock + kBlock / 4, y0 = by * kBlock + kBlock / 4;
      double x1 = (bx + 1) * kBlock - kBlock / 4, y1 = (by + 1) * kBlock - kBlock / 4;
      if (p != nullptr) {
        x0 = p->left + x0 * p->sx, x1 = p->left + x1 * p->sx;
        y0 = p->top + y0 * p->sy, y1 = p->top + y1 * p->sy;
      }
      long sum[3] = {0, 0, 0}, count = 0;
      for (int y = std::max(0, int(y0)); y < std::min(image.height, int(std::ceil(y1))); ++y) {
        for (int x = std::max(0, int(x0)); x < std::min(image.width, int(std::ceil(x1))); ++x) {
          const uint32_t c = image.At(x, y);
          sum[0] += c >> 16 & 0xFF, sum[1] += c >> 8 & 0xFF, sum[2] += c & 0xFF, ++count;
        }
      }
      count = std::max(count, 1L);
      out.push_back(uint32_t(sum[0] / count) << 16 | uint32_t(sum[1] / count) << 8 | uint32_t(sum[2] / count));
    }
  }
  return out;
}

// The nearest of the 256-colour palette's cube and grey ramp, as a terminal
// given no 24-bit colour shows it.
uint32_t Cube(uint32_t rgb) {
  static const int steps[6] = {0, 95, 135, 175, 215, 255};
  auto distance = [rgb](int r, int g, int b) {
    const int dr = r - int(rgb >> 16 & 0xFF), dg = g - int(rgb >> 8 & 0xFF), db = b - int(rgb & 0xFF);
    return dr * dr + dg * dg + db * db;
  };
  int cube[3];
  for (int c = 0; c < 3; ++c) {
    const int v = int(rgb >> (16 - 8 * c) & 0xFF);
    cube[c] = 0;
    for (int step : steps)
      if (std::abs(v - step) < std::abs(v - cube[c])) cube[c] = step;
  }
  const int mean = int((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)) / 3;
  const int grey = 8 + 10 * std::clamp((mean - 3) / 10, 0, 23);
  if (distance(grey, grey, grey) < distance(cube[0], cube[1], cube[2])) {
    return uint32_t(grey) << 16 | uint32_t(grey) << 8 | uint32_t(grey);
  }
  return uint32_t(cube[0]) << 16 | uint32_t(cube[1]) << 8 | uint32_t(cube[2]);
}

int Like(const char* shotPath, const char* picturePath, const char* recordPath, bool heldOnly, bool cube) {
  Image shot, picture, held;
  if (!ReadPng(shotPath, &shot)) return std::fprintf(stderr, "cannot read %s\n", shotPath), 2;
  if (!ReadPng(picturePath, &picture)) return std::fprintf(stderr, "cannot read %s\n", picturePath), 2;
  if (!HeldFrame(recordPath, &held)) return std::fprintf(stderr, "no frame stands in %s\n", recordPath), 2;
  Placement p;
  if (!Place(picture, held, &p)) return std::printf("nothing drawn\n"), 1;
  const double aspect = p.sy / p.sx;
  std::printf("frame at %.1f,%.1f, each pixel %.3f x %.3f: %.4f as tall as wide\n", p.left, p.top, p.sx, p.sy, aspect);
  // Whole cells, and cells that mix a lit edge with black, make the frame
  // seem a little off 4:3.
  if (heldOnly && std::abs(aspect / 1.2 - 1) > 0.06) return std::printf("not 4:3\n"), 1;
  const std::vector<uint32_t> shown = Blocks(shot, &p);
  const std::string d = ReadFile(recordPath);
  std::vector<Image> frames;
  if (heldOnly) {
    frames.push_back(held);
  } else {
    for (size_t i = 0; i < d.size() / kRecord; ++i) {
      if (!(d[i * kRecord + kRecord - 1] & 1)) frames.push_back(RecordFrame(d, i));
    }
  }
  if (cube) {
    for (Image& frame : frames)
      for (uint32_t& rgb : frame.rgb) rgb = Cube(rgb);
  }
  // Half blocks show the mean of the pixels a cell covers, or of its halves,
  // in the 256-colour palette.
  const int tolerance = cube ? 32 : 16;
  const size_t needed = 75;
  size_t best = 0, bestAlike = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::vector<uint32_t> want = Blocks(frames[i], nullptr);
    size_t alike = 0;
    for (size_t b = 0; b < want.size(); ++b) alike += Near(shown[b], want[b], tolerance);
    if (alike > bestAlike) best = i, bestAlike = alike;
  }
  const size_t all = size_t(kBlocksAcross) * kBlocksDown;
  std::printf("%zu of %zu blocks like frame %zu of %zu\n", bestAlike, all, best, frames.size());
  if (cube) return bestAlike * 100 >= all * needed ? 0 : 1;
  // Pixels: at the centre of each of the frame's pixels, within 2 levels of
  // the frame nearest. A shot may catch the terminal between two frames,
  // with its bands drawn from the next few in part: a pixel is like frame i
  // when it is as in i or one of the five after it.
  std::vector<uint32_t> sampled(64000, 0);
  std::vector<bool> inside(64000, false);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int sx = int(p.left + (x + 0.5) * p.sx), sy = int(p.top + (y + 0.5) * p.sy);
      if (sx >= 0 && sy >= 0 && sx < shot.width && sy < shot.height) {
        sampled[y * 320 + x] = shot.At(sx, sy);
        inside[y * 320 + x] = true;
      }
    }
  }
  std::vector<std::vector<bool>> near(frames.size(), std::vector<bool>(64000, false));
  for (size_t i = 0; i < frames.size(); ++i) {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        near[i][y * 320 + x] = inside[y * 320 + x] && Near(sampled[y * 320 + x], frames[i].At(x, y), 2);
  }
  constexpr size_t kAfter = 5;
  size_t bestPixels = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    size_t alike = 0;
    for (size_t px = 0; px < 64000; ++px) {
      bool any = false;
      for (size_t j = i; j < frames.size() && j <= i + kAfter && !any; ++j) any = near[j][px];
      alike += any;
    }
    if (alike > bestPixels) best = i, bestPixels = alike;
  }
  std::printf("%zu of 64000 pixels as in frame %zu or the %zu after it\n", bestPixels, best, kAfter);
  // In kitty and foot 99% of the pixels are so, in xterm as a VT340 96% to
  // 97.6% (94% to one frame alone, on a loaded machine); foot 1.13 before
  // it was given opaque bands lost what a band's transparent pixels should
  // leave, 85% to 90%, and mlterm 66% to 68%.
  return bestPixels * 100 >= 64000 * 93 ? 0 : 1;
}

int Differ(const char* aPath, const char* bPath) {
  Image a, b;
  if (!ReadPng(aPath, &a) || !ReadPng(bPath, &b)) return std::fprintf(stderr, "cannot read the shots\n"), 2;
  if (a.width != b.width || a.height != b.height) return std::printf("the shots differ in size\n"), 0;
  long changed = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) changed += !Near(a.rgb[i], b.rgb[i], 2);
  std::printf("%ld of %zu pixels changed\n", changed, a.rgb.size());
  return changed * 1000 > long(a.rgb.size()) ? 0 : 1;
}

int Cursor(const char* shotPath) {
  Image shot;
  if (!ReadPng(shotPath, &shot)) return std::fprintf(stderr, "cannot read %s\n", shotPath), 2;
  long lit = 0;
  for (int y = 0; y < std::min(shot.height, 80); ++y)
    for (int x = 0; x < std::min(shot.width, 40); ++x) lit += Lit(shot.At(x, y));
  std::printf("%ld pixels lit where the cursor is\n", lit);
  return lit >= 10 ? 0 : 1;
}

int Blank(const char* shotPath) {
  Image shot;
  if (!ReadPng(shotPath, &shot)) return std::fprintf(stderr, "cannot read %s\n", shotPath), 2;
  long lit = 0;
  for (uint32_t rgb : shot.rgb) lit += Lit(rgb);
  // A cursor and a line of text at most.
  const long allowed = long(shot.width) * 40;
  std::printf("%ld pixels lit\n", lit);
  return lit <= allowed ? 0 : 1;
}

int g_tty = -1;  // the terminal, whatever standard output is

// The terminal's answer to `question`. Every terminal answers the primary
// device attributes (ESC [ c) and answers in order, so that question goes
// after it: its answer ends what the first has to say, or shows that there
// is nothing (xterm has nothing to say to kitty's image query). The wait
// for it is generous, for a terminal on a loaded machine.
std::string Ask(const std::string& question) {
  const std::string asked = question + "\x1b[c";
  if (write(g_tty, asked.data(), asked.size()) < 0) return "";
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    // The attributes' answer: ESC [ ? digits and semicolons, then c.
    const size_t at = answer.rfind("\x1b[?");
    if (at != std::string::npos && answer.size() > at + 3 && answer.back() == 'c' &&
        answer.find_first_not_of("0123456789;", at + 3) == answer.size() - 1) {
      return answer.substr(0, at);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                            std::chrono::steady_clock::now());
    pollfd p{g_tty, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) break;
    char c;
    if (read(g_tty, &c, 1) != 1) break;
    answer += c;
  }
  return answer;
}

// DECRQM's answer for a private mode: 1 set, 2 reset, 0 not known; -1 none.
int Mode(int mode) {
  const std::string a = Ask("\x1b[?" + std::to_string(mode) + "$p");
  const size_t semi = a.find(';');
  return semi == std::string::npos ? -1 : std::atoi(a.c_str() + semi + 1);
}

int Probe() {
  g_tty = open("/dev/tty", O_RDWR | O_NOCTTY);
  termios saved{};
  if (g_tty < 0 || tcgetattr(g_tty, &saved) != 0) return 2;
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(g_tty, TCSANOW, &raw);
  const int cursor = Mode(25), priv = Mode(1070);
  // A placement of the intro's image: kitty answers ENOENT when it is gone.
  // Inside tmux it goes wrapped, for tmux to pass on, and unanswered: tmux
  // passes no answer back.
  const char* tmux = std::getenv("TMUX");
  const std::string image = tmux != nullptr && *tmux != '\0'
                                ? Ask("\x1bPtmux;\x1b\x1b_Ga=p,i=1497716785,p=77,q=2\x1b\x1b\\\x1b\\")
                                : Ask("\x1b_Ga=p,i=1497716785,p=77,q=0\x1b\\");
  const char* state = image.empty() ? "none" : image.find("ENOENT") != std::string::npos ? "absent" : "present";
  // A placement made is left, for a shot to show what it shows (deleting
  // it would let Konsole go of the data it keeps after the intro's delete).
  tcsetattr(g_tty, TCSANOW, &saved);
  close(g_tty);
  std::printf("cursor=%d private=%d image=%s\n", cursor, priv, state);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "compare" && argc == 4) return Compare(argv[2], argv[3]);
  if (command == "blank" && argc == 3) return Blank(argv[2]);
  if (command == "like" && argc >= 5) {
    bool held = false, cube = false;
    for (int i = 5; i < argc; ++i) {
      held = held || std::strcmp(argv[i], "held") == 0;
      cube = cube || std::strcmp(argv[i], "cube") == 0;
    }
    return Like(argv[2], argv[3], argv[4], held, cube);
  }
  if (command == "differ" && argc == 4) return Differ(argv[2], argv[3]);
  if (command == "cursor" && argc == 3) return Cursor(argv[2]);
  if (command == "probe" && argc == 2) return Probe();
  std::fprintf(
      stderr,
      "usage: yex-pixels-check compare SHOT.png RECORD.raw | like SHOT.png PICTURE.png RECORD.raw [held] [cube] | "
      "differ A.png B.png | cursor SHOT.png | blank SHOT.png | probe\n");
  return 2;
}
