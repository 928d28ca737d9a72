// Recordings read back by programs of their own: ImageMagick for GIF and PNG,
// ffprobe and ffmpeg for the videos. The colours they decode are checked
// against raw records of the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gif_lib.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "files/output_file.h"
#include "front/record/detail/gif_writer.h"
#include "front/record/detail/images.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kBinary = YEX_BINARY;

struct Result {
  int code;
  std::string out;
};

// Runs a shell command; standard output is returned, standard error too
// when `withStderr`.
Result Sh(const std::string& cmd, bool withStderr = false) {
  std::string full = cmd + (withStderr ? " 2>&1" : "");
  std::FILE* p = popen(full.c_str(), "r");
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), out};
}

bool Have(const std::string& program) { return Sh("command -v " + program + " >/dev/null").code == 0; }

// `command` run on a terminal of its own by script, which copies what it
// shows to standard output and to `typescript`. script stops reading when
// the last holder of the terminal goes and may lose what was written just
// before, so a shell holds it a moment longer; it traps Ctrl-C and
// Ctrl-\ (the run still gets them) and ends with the run's exit code.
std::string InTerminal(const std::string& command, const std::string& typescript = "/dev/null") {
  return "SHELL=/bin/sh script -qfec 'trap : INT QUIT; " + command + "; c=$?; sleep 0.5; exit $c' " + typescript;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

constexpr uint64_t kTicksPerRetrace = 359200;
constexpr uint64_t kTicksPerGifFrame = 503500;  // 1/50 s of the 25.175 MHz clock
constexpr int kRaw = 64769;

using Rgb = std::array<int, 3>;

// Raw records of a run: what each retrace showed.
struct RawRun {
  std::string bytes;
  long frames() const { return long(bytes.size() / kRaw); }
  // The colour retrace k (1-based) showed at (x, y), as 8-bit levels.
  Rgb At(long k, int x, int y) const {
    const uint8_t* r = reinterpret_cast<const uint8_t*>(bytes.data()) + (k - 1) * kRaw;
    if (r[64768] & 1) return {0, 0, 0};
    const uint8_t* c = r + 64000 + 3 * r[y * 320 + x];
    Rgb out;
    for (int i = 0; i < 3; ++i) out[i] = int(std::lround(c[i] * 255.0 / 63.0));
    return out;
  }
};

// A GIF as giflib reads it, each image drawn over what the ones before left
// (as their disposal says): the screen after each image, 8-bit RGB, and how
// long it is shown in hundredths.
struct ComposedGif {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> screens;
  std::vector<int> delays;
  std::string error;  // what giflib could not read
};

ComposedGif ComposeGif(const std::string& path) {
  ComposedGif out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return {0, 0, {}, {}, GifErrorString(error)};
  if (DGifSlurp(gif) != GIF_OK) {
    out.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return out;
  }
  out.width = gif->SWidth, out.height = gif->SHeight;
  std::vector<uint8_t> screen(size_t(out.width) * out.height * 3, 0), before;
  for (int n = 0; n < gif->ImageCount; ++n) {
    const SavedImage& image = gif->SavedImages[n];
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, n, &gcb);
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    if (map == nullptr || d.Left + d.Width > out.width || d.Top + d.Height > out.height) {
      out.error = "image " + std::to_string(n) + " has no colours or lies outside the screen";
      break;
    }
    before = screen;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        int index = image.RasterBits[size_t(y) * d.Width + x];
        if (index == gcb.TransparentColor) continue;
        if (index >= map->ColorCount) {
          out.error = "image " + std::to_string(n) + " has an entry beyond its table";
          break;
        }
        uint8_t* px = &screen[(size_t(d.Top + y) * out.width + d.Left + x) * 3];
        px[0] = map->Colors[index].Red, px[1] = map->Colors[index].Green, px[2] = map->Colors[index].Blue;
      }
    }
    out.screens.push_back(screen);
    out.delays.push_back(gcb.DelayTime);
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = 0; y < d.Height; ++y) {
        std::fill_n(&screen[(size_t(d.Top + y) * out.width + d.Left) * 3], size_t(d.Width) * 3, 0);
      }
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      screen = before;
    }
  }
  DGifCloseFile(gif, &error);
  return out;
}

// The screen an image shows as 8-bit RGB (black where a pixel is beyond its
// table).
std::vector<uint8_t> Rgb24Of(const yex::RecordedImage& f) {
  std::vector<uint8_t> rgb;
  for (uint8_t p : f.pixels) {
    uint32_t c = p < f.table.size() ? f.table[p] : 0;
    rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  }
  return rgb;
}

// Frames of 2/100 s each through a GifWriter, as giflib decodes the GIF:
// the screen each frame shows (merged frames count as often as they were
// given), or why not.
std::string ShowsEachFrame(const std::string& gif, const std::vector<yex::RecordedImage>& frames) {
  ComposedGif g = ComposeGif(gif);
  if (!g.error.empty()) return g.error;
  size_t image = 0;
  int left = g.delays.empty() ? 0 : g.delays[0];
  for (size_t f = 0; f < frames.size(); ++f, left -= 2) {
    while (left <= 0 && ++image < g.screens.size()) left += g.delays[image];
    if (image >= g.screens.size()) return "frame " + std::to_string(f) + " is not in the GIF";
    yex::RecordedImage scaled;
    yex::ScaleImage(frames[f], g.width, g.height, scaled);
    if (g.screens[image] != Rgb24Of(scaled)) return "frame " + std::to_string(f) + " differs";
  }
  if (image + 1 != g.screens.size() || left != 0) return "the GIF is longer than its frames";
  return "";
}

struct Streams {
  int code;
  std::string out, err;
};

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/yex-recorder-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  Result Record(const std::string& args, bool withStderr = true) { return Sh(kBinary + " record " + args, withStderr); }
  RawRun Raw(const std::string& options) {
    RawRun run;
    run.bytes = Sh(kBinary + " record --format raw --out - " + options).out;
    return run;
  }
  // A shell command with its standard error apart (in a file outside the folder).
  Streams Run(const std::string& cmd) {
    std::string err = dir_.string() + ".err";
    Result r = Sh(cmd + " 2>" + err);
    Streams s{r.code, r.out, ReadFile(err)};
    fs::remove(err);
    return s;
  }
  // Names in the folder, hidden ones too.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  fs::path dir_;
};

const std::string kWave = "--effect wave --blue 10 --key-at 1";
const std::string kTrail = "--effect trail --key-at 1";

std::string PixelFormat(const std::vector<std::pair<int, int>>& points) {
  std::string f;
  for (auto [x, y] : points) {
    std::string p = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
    f += "%[fx:int(255*" + p + ".r+.5)] %[fx:int(255*" + p + ".g+.5)] %[fx:int(255*" + p + ".b+.5)] ";
  }
  return f + "\\n";
}

std::vector<Rgb> ParseColours(const std::string& line) {
  std::istringstream in(line);
  std::vector<Rgb> out;
  Rgb c;
  while (in >> c[0] >> c[1] >> c[2]) out.push_back(c);
  return out;
}

// The GIF: 640x480, 2/100 s a frame sampled from the retraces without drift,
// every pixel of chosen points as the retrace it samples showed it.
TEST_F(RecorderTest, GifShowsEachRetraceAtFiftyFramesASecond) {
  for (const std::string& options : {kWave, kTrail}) {
    SCOPED_TRACE(options);
    std::string gif = Path("run.gif");
    ASSERT_EQ(Record("--out " + gif + " --hold-text 1 " + options).code, 0);
    RawRun raw = Raw(options);
    long graphics = raw.frames();
    ASSERT_GT(graphics, 128);
    long total = graphics + 70;  // one second of the text screen, 70.086 retraces

    std::vector<std::string> frames = Lines(Sh("identify -format '%T %W %H %w %h %X %Y\\n' " + gif).out);
    ASSERT_FALSE(frames.empty());
    std::vector<long> start;  // each frame's start, in hundredths
    long t = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      long delay, cw, ch, w, h, x, y;
      ASSERT_EQ(std::sscanf(frames[i].c_str(), "%ld %ld %ld %ld %ld %ld %ld", &delay, &cw, &ch, &w, &h, &x, &y), 7);
      EXPECT_EQ(cw, 640);
      EXPECT_EQ(ch, 480);
      EXPECT_GE(delay, 2);
      EXPECT_EQ(delay % 2, 0);
      if (i == 0) {
        EXPECT_TRUE(w == 640 && h == 480 && x == 0 && y == 0) << frames[i];
      }
      start.push_back(t);
      t += delay;
    }
    long samples = 0;
    while (1 + uint64_t(samples) * kTicksPerGifFrame / kTicksPerRetrace <= uint64_t(total)) ++samples;
    EXPECT_EQ(t, 2 * samples);
    EXPECT_LT(std::fabs(t / 100.0 - total * double(kTicksPerRetrace) / 25175000.0), 0.02);

    std::vector<std::pair<int, int>> points = {{0, 0}, {100, 100}, {320, 240}, {601, 61}, {50, 433}, {639, 479}};
    std::vector<std::string> decoded = Lines(
        Sh("convert " + gif + " -coalesce -format '" + PixelFormat(points) + "' info:").out);
    ASSERT_EQ(decoded.size(), frames.size());
    size_t f = 0;
    for (long j = 0; j < samples; ++j) {
      while (f + 1 < start.size() && start[f + 1] <= 2 * j) ++f;
      long k = 1 + long(uint64_t(j) * kTicksPerGifFrame / kTicksPerRetrace);
      if (k > graphics) break;
      std::vector<Rgb> got = ParseColours(decoded[f]);
      ASSERT_EQ(got.size(), points.size());
      for (size_t p = 0; p < points.size(); ++p) {
        Rgb want = raw.At(k, points[p].first / 2, points[p].second * 5 / 12);
        ASSERT_EQ(got[p], want) << "GIF frame " << f << " (sample " << j << ", retrace " << k << ") at "
                                << points[p].first << "," << points[p].second;
      }
    }
    // Every pixel of every frame, as a second decoder sees them.
    if (Have("ffmpeg")) {
      std::string all = Sh("ffmpeg -v error -i " + gif + " -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -").out;
      ASSERT_EQ(all.size(), frames.size() * 640 * 480 * 3);
      size_t g = 0;
      long mismatches = 0;
      for (long j = 0; j < samples; ++j) {
        while (g + 1 < start.size() && start[g + 1] <= 2 * j) ++g;
        long k = 1 + long(uint64_t(j) * kTicksPerGifFrame / kTicksPerRetrace);
        if (k > graphics) break;
        if (start[g] != 2 * j) continue;  // the frame's first sample is the one it shows
        const uint8_t* px = reinterpret_cast<const uint8_t*>(all.data()) + g * 640 * 480 * 3;
        for (int y = 0; y < 480; ++y) {
          for (int x = 0; x < 640; ++x, px += 3) {
            if (Rgb{px[0], px[1], px[2]} != raw.At(k, x / 2, y * 5 / 12)) ++mismatches;
          }
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
    // The run starts all white and ends on the information screen, in the
    // text colours on black.
    EXPECT_EQ(ParseColours(decoded.front())[2], (Rgb{255, 255, 255}));
    std::string colours = Sh("convert " + gif + " -coalesce -delete 0--2 -unique-colors txt:-").out;
    EXPECT_NE(colours.find("#000000"), std::string::npos);
    EXPECT_NE(colours.find("#55FF55"), std::string::npos) << colours;  // light green, the first row
    EXPECT_NE(colours.find("#FFFFFF"), std::string::npos) << colours;  // white, the last
  }
}

// Every pixel of every image, as giflib decodes and draws them, against
// the raw records of the same run at each 1/50 s the image is shown: both
// effects on the built-in picture, and the wave-lines on a picture of the
// user's own (ImageMagick's rose, made into 16 colours).
TEST_F(RecorderTest, GifDrawsEveryRetraceItSamples) {
  ASSERT_EQ(Sh("convert rose: -resize 256x " + Path("rose.png")).code, 0);
  for (const std::string& options : {kWave, kTrail, kWave + " --quantize --picture " + Path("rose.png")}) {
    SCOPED_TRACE(options);
    ASSERT_EQ(Record("--out " + Path("run.gif") + " --hold-text 1 " + options).code, 0);
    RawRun raw = Raw(options);
    ComposedGif g = ComposeGif(Path("run.gif"));
    ASSERT_EQ(g.error, "");
    ASSERT_EQ(g.width, 640);
    ASSERT_EQ(g.height, 480);
    ASSERT_FALSE(g.screens.empty());
    size_t image = 0;
    long until = g.delays[0], samples = 0, mismatches = 0;
    for (long j = 0;; ++j) {
      long k = 1 + long(uint64_t(j) * kTicksPerGifFrame / kTicksPerRetrace);
      if (k > raw.frames()) break;
      while (2 * j >= until && image + 1 < g.screens.size()) until += g.delays[++image];
      ASSERT_LT(2 * j, until) << "the GIF ends before sample " << j;
      const uint8_t* px = g.screens[image].data();
      for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x, px += 3) {
          if (Rgb{px[0], px[1], px[2]} != raw.At(k, x / 2, y * 5 / 12)) ++mismatches;
        }
      }
      ++samples;
    }
    EXPECT_GT(samples, 50);
    EXPECT_EQ(mismatches, 0);
  }
}

// For each image in a GIF, whether it carries a local colour table.
std::vector<bool> LocalTables(const std::string& gif) {
  std::vector<bool> local;
  auto byte = [&](size_t i) { return i < gif.size() ? uint8_t(gif[i]) : uint8_t(0x3B); };
  auto skipBlocks = [&](size_t i) {
    while (byte(i) != 0) i += 1 + byte(i);
    return i + 1;
  };
  size_t i = 13;
  if (byte(10) & 0x80) i += 3u << ((byte(10) & 7) + 1);
  while (byte(i) != 0x3B) {
    if (byte(i) == 0x21) {
      i = skipBlocks(i + 2);
    } else if (byte(i) == 0x2C) {
      uint8_t flags = byte(i + 9);
      local.push_back(flags & 0x80);
      i += 10;
      if (flags & 0x80) i += 3u << ((flags & 7) + 1);
      i = skipBlocks(i + 1);  // past the LZW code size
    } else {
      break;
    }
  }
  return local;
}

// The writer on its own: a blanked frame drawn with the global table's black,
// an unchanged frame merged into the one before, a frame in colours of its
// own, and a change of a few pixels stored as just that rectangle.
TEST_F(RecorderTest, GifWriterStoresOnlyWhatChanged) {
  constexpr int w = 64, h = 48;
  yex::RecordedImage grey;
  grey.width = w, grey.height = h;
  for (int i = 0; i < 256; ++i) grey.table.push_back(uint32_t(i) * 0x010101u);
  for (int n = 0; n < w * h; ++n) grey.pixels.push_back(uint8_t(n % 251 + 1));
  yex::RecordedImage blank = grey;
  blank.table.assign(256, 0);
  yex::RecordedImage red = grey;
  for (int i = 0; i < 256; ++i) red.table[i] = uint32_t(i) << 16;
  yex::RecordedImage dot = red;
  for (int y = 10; y < 13; ++y) {
    for (int x = 20; x < 23; ++x) dot.pixels[y * w + x] = 250;
  }
  std::string gif = Path("w.gif");
  {
    yex::OutputFile out(gif);
    yex::GifWriter writer(out, w, h, grey.table);
    for (const yex::RecordedImage* f : {&grey, &blank, &blank, &red, &dot}) writer.AddFrame(*f, 2);
    writer.Finish();
    out.Commit();
  }
  EXPECT_EQ(Sh("identify -format '%T %w %h %X %Y|' " + gif).out,
            "2 64 48 +0 +0|4 64 48 +0 +0|2 64 48 +0 +0|2 3 3 +20 +10|");
  std::string colours =
      Sh("convert " + gif + " -coalesce -format '" + PixelFormat({{0, 0}, {21, 11}, {63, 47}}) + "' info:").out;
  auto expect = [&](const yex::RecordedImage& f, int x, int y) {
    uint32_t c = f.table[f.pixels[y * w + x]];
    return Rgb{int(c >> 16), int(c >> 8 & 255), int(c & 255)};
  };
  std::vector<std::string> lines = Lines(colours);
  ASSERT_EQ(lines.size(), 4u);
  const yex::RecordedImage* shown[] = {&grey, &blank, &red, &dot};
  for (int f = 0; f < 4; ++f) {
    std::vector<Rgb> got = ParseColours(lines[f]);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], expect(*shown[f], 0, 0)) << f;
    EXPECT_EQ(got[1], expect(*shown[f], 21, 11)) << f;
    EXPECT_EQ(got[2], expect(*shown[f], 63, 47)) << f;
  }
  // Only the frames in red carry a table of their own.
  EXPECT_EQ(LocalTables(ReadFile(gif)), (std::vector<bool>{false, false, true, true}));
}

// Our own coder and giflib's, frame sets chosen for the coders' edges, each
// GIF decoded by giflib to every frame it was given: a single pixel, the
// smallest code size, one colour for a whole frame (the strings grow one
// pixel at a time), noise in all 256 entries (the table fills and is
// cleared again and again), a local table of its own, pixels beyond a small
// table's entries (cut to its bits), rows of every length from 1 to 600
// pixels (whose compressed lengths end on each place of a 255-byte
// sub-block), a global table that holds each colour twice, a change that
// uses every entry (none is left to be transparent), a fade (every entry
// one colour), kept pixels in colours the frame's own table holds and
// lacks, kept pixels in entries beyond the few bits the changed ones
// need, and a table that fills with long strings and is kept to the end. Our coder gives the same bytes on one thread
// as on three.
TEST_F(RecorderTest, GifCodersDrawEveryFrame) {
  uint32_t seed = 1;
  auto random = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  auto image = [&](int w, int h, int colours, std::vector<uint32_t> table) {
    yex::RecordedImage f;
    f.width = w, f.height = h;
    f.table = std::move(table);
    for (int n = 0; n < w * h; ++n) f.pixels.push_back(uint8_t(colours > 1 ? random() % colours : 0));
    return f;
  };
  // `f` with about one pixel in `every` drawn in entries from..from+colours-1.
  auto changed = [&](yex::RecordedImage f, int every, int from, int colours) {
    for (uint8_t& p : f.pixels) {
      if (random() % every == 0) p = uint8_t(from + random() % colours);
    }
    return f;
  };
  auto withTable = [](yex::RecordedImage f, std::vector<uint32_t> table) {
    f.table = std::move(table);
    return f;
  };
  std::vector<uint32_t> grey, two = {0, 0xFFFFFF}, four = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  for (int i = 0; i < 256; ++i) grey.push_back(uint32_t(i) * 0x010101u);
  std::vector<uint32_t> red, twice, white(256, 0xFFFFFF), dim(256, 0x404040);
  for (int i = 0; i < 256; ++i) red.push_back(uint32_t(i) << 16);
  for (int i = 0; i < 256; ++i) twice.push_back(uint32_t(i % 128) * 0x020202u);
  std::vector<uint32_t> redAndGrey = red;  // grey where the first 16 entries are
  std::copy_n(grey.begin(), 16, redAndGrey.begin());
  struct Case {
    std::string name;
    int width, height;
    std::vector<uint32_t> global;
    std::vector<yex::RecordedImage> frames;
  };
  std::vector<Case> cases = {
      {"one pixel", 1, 1, two, {image(1, 1, 2, two), image(1, 1, 1, {0xFFFFFF, 0})}},
      {"two colours", 64, 48, two, {image(64, 48, 2, two), image(64, 48, 2, two)}},
      {"one colour", 640, 480, grey, {image(640, 480, 1, grey)}},
      {"noise", 640, 480, grey, {image(640, 480, 256, grey), image(320, 200, 256, grey), image(640, 480, 256, red)}},
      {"a local table", 32, 32, grey, {image(32, 32, 4, grey), image(32, 32, 4, four), image(32, 32, 3, four)}},
      {"pixels beyond the table", 16, 16, four, {image(16, 16, 256, four)}},
  };
  Case rows{"rows of every length", 600, 1, grey, {}};
  for (int w = 1; w <= 600; ++w) rows.frames.push_back(image(w, 1, 256, grey));
  cases.push_back(rows);
  yex::RecordedImage doubled = image(320, 200, 256, twice);
  cases.push_back({"each colour twice", 320, 200, twice, {doubled, changed(doubled, 3, 0, 256)}});
  yex::RecordedImage all = image(256, 64, 256, grey), allChanged = all;
  for (size_t n = 0; n < all.pixels.size(); ++n) allChanged.pixels[n] = uint8_t(n % 7 == 3 ? all.pixels[n] : n);
  cases.push_back({"every entry changed", 256, 64, grey, {all, allChanged}});
  yex::RecordedImage faded = image(160, 100, 256, white);
  cases.push_back({"a fade", 160, 100, grey, {faded, withTable(faded, dim), withTable(faded, grey)}});
  yex::RecordedImage few = image(200, 100, 16, grey);
  yex::RecordedImage recoloured = changed(withTable(few, redAndGrey), 2, 200, 8);
  cases.push_back({"kept in colours the table holds and lacks",
                   200,
                   100,
                   grey,
                   {few, recoloured, changed(recoloured, 5, 250, 4), changed(recoloured, 4, 0, 16)}});
  // Four colours in a run of growing repeats: the table fills where the
  // strings are long, and is kept to the end.
  yex::RecordedImage repeats = image(256, 160, 1, four);
  for (size_t n = 0; n < repeats.pixels.size(); ++n) repeats.pixels[n] = uint8_t(n * n / 4096 % 4);
  cases.push_back({"a full table kept", 256, 160, four, {repeats}});
  yex::RecordedImage wide = image(128, 64, 256, grey);
  cases.push_back({"kept in entries beyond the code size", 128, 64, grey, {wide, changed(wide, 2, 0, 4)}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string ownBytes;
    for (auto [packing, threads] : {std::pair{yex::GifPacking::Own, 1}, std::pair{yex::GifPacking::Own, 3},
                                    std::pair{yex::GifPacking::Giflib, 3}}) {
      std::string gif = Path("coder.gif");
      {
        yex::OutputFile out(gif);
        yex::GifWriter writer(out, c.width, c.height, c.global, threads, packing);
        for (const yex::RecordedImage& f : c.frames) writer.AddFrame(f, 2);
        writer.Finish();
        out.Commit();
      }
      EXPECT_EQ(ShowsEachFrame(gif, c.frames), "")
          << (packing == yex::GifPacking::Own ? "ours" : "giflib's") << " on " << threads << " threads";
      if (packing != yex::GifPacking::Own) continue;
      if (threads == 1) ownBytes = ReadFile(gif);
      else EXPECT_TRUE(ReadFile(gif) == ownBytes) << "the bytes differ with three threads";
    }
  }
}

// The writer compares frames at the size they come in: a GIF of 320x200
// frames is byte for byte the GIF of the same frames scaled to 640x480
// first (as the writer once compared them). The changes sit where a box
// maps wrongly: the first and last rows and columns (a row is shown 2 or 3
// times), a single pixel, the colours alone, a change back, a frame of
// another size (the 640x400 text screen), and frames larger than the GIF
// (some of their pixels never shown).
TEST_F(RecorderTest, GifFramesComparedAtTheirOwnSize) {
  uint32_t seed = 7;
  auto random = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  auto frame = [&](int w, int h) {
    yex::RecordedImage f;
    f.width = w, f.height = h;
    for (int i = 0; i < 256; ++i) f.table.push_back(uint32_t(i) * 0x010101u);
    for (int n = 0; n < w * h; ++n) f.pixels.push_back(uint8_t(random() % 200));
    return f;
  };
  auto changed = [&](yex::RecordedImage f, std::vector<std::pair<int, int>> at) {
    for (auto [x, y] : at) f.pixels[size_t(y) * f.width + x] = uint8_t(200 + random() % 56);
    return f;
  };
  yex::RecordedImage base = frame(320, 200);
  yex::RecordedImage recoloured = base;
  for (int i = 0; i < 256; ++i) recoloured.table[i] = uint32_t(i) << 8;
  recoloured.table[3] = base.table[3];
  struct Case {
    std::string name;
    std::vector<yex::RecordedImage> frames;
  };
  std::vector<Case> cases = {
      {"corners", {base, changed(base, {{0, 0}}), changed(base, {{319, 199}}), changed(base, {{319, 0}, {0, 199}})}},
      {"edges",
       {base, changed(base, {{5, 0}, {6, 0}}), changed(base, {{0, 77}, {319, 78}}), changed(base, {{100, 199}})}},
      {"a row shown three times", {base, changed(base, {{10, 2}}), changed(base, {{10, 2}, {11, 4}})}},
      {"the same pixels in other colours", {base, recoloured, base}},
      {"back as it was", {base, changed(base, {{50, 50}}), base, base}},
      {"another size", {base, changed(base, {{1, 1}}), frame(640, 400), frame(640, 400), base}},
      {"larger than the GIF", {frame(800, 600), frame(800, 600), base, frame(800, 600)}},
  };
  // Scaled down to 640x480, column and row 4 of 800x600 are never shown.
  yex::RecordedImage big = frame(800, 600);
  cases.push_back({"larger, changed where it is not seen", {big, changed(big, {{4, 4}}), changed(big, {{9, 3}})}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes[2];
    for (bool scaledFirst : {false, true}) {
      std::string gif = Path("sizes.gif");
      {
        yex::OutputFile out(gif);
        yex::GifWriter writer(out, 640, 480, base.table, 2);
        for (const yex::RecordedImage& f : c.frames) {
          yex::RecordedImage scaled;
          yex::ScaleImage(f, 640, 480, scaled);
          writer.AddFrame(scaledFirst ? scaled : f, 2);
        }
        writer.Finish();
        out.Commit();
      }
      bytes[scaledFirst] = ReadFile(gif);
    }
    EXPECT_FALSE(bytes[0].empty());
    EXPECT_TRUE(bytes[0] == bytes[1]) << bytes[0].size() << " bytes from the frames as they are, " << bytes[1].size()
                                      << " from them scaled";
  }
  // In a table that holds a colour twice, a pixel that moves to the other
  // entry of its colour changed nothing to see: the frame is merged.
  yex::RecordedImage twice = base;
  twice.table[250] = twice.table[5];
  twice.pixels[0] = 5;
  yex::RecordedImage moved = twice;
  moved.pixels[0] = 250;
  yex::OutputFile out(Path("twice.gif"));
  yex::GifWriter writer(out, 640, 480, twice.table);
  for (const yex::RecordedImage* f : {&twice, &moved, &twice}) writer.AddFrame(*f, 2);
  writer.Finish();
  EXPECT_EQ(writer.framesWritten(), 1);
}

TEST_F(RecorderTest, SameCommandSameBytes) {
  std::vector<std::string> names = {"a.gif", "a.png", "a.raw"};
  if (Have("ffmpeg")) names.push_back("a.mp4");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Record("--out " + Path("1" + name) + " " + kTrail).code, 0);
    ASSERT_EQ(Record("--out " + Path("2" + name) + " " + kTrail).code, 0);
    std::string a = ReadFile(Path("1" + name)), b = ReadFile(Path("2" + name));
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
  }
  ASSERT_EQ(Record("--format rgb24 --out " + Path("1.rgb") + " " + kWave).code, 0);
  ASSERT_EQ(Record("--format rgb24 --out " + Path("2.rgb") + " " + kWave).code, 0);
  EXPECT_TRUE(ReadFile(Path("1.rgb")) == ReadFile(Path("2.rgb")));
}

// A still: 320x200 indexed, by default the frame right after the fade-in,
// or the one on the screen at --at; on the text screen 640x400.
TEST_F(RecorderTest, PngStill) {
  RawRun raw = Raw(kTrail);
  std::vector<std::pair<int, int>> points = {{0, 0}, {30, 30}, {160, 100}, {300, 180}, {319, 199}};
  struct Case {
    std::string at;
    long retrace;
  } cases[] = {{"", 65}, {"--at 0", 1}, {"--at 0.5", 35}, {"--at 1.3", 91}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    std::string png = Path("still.png");
    ASSERT_EQ(Record("--out " + png + " " + c.at + " " + kTrail).code, 0);
    EXPECT_EQ(Sh("identify -format '%w %h %r' " + png).out.substr(0, 19), "320 200 PseudoClass");
    std::vector<std::pair<int, int>> scaled;
    std::vector<Rgb> got = ParseColours(Sh("convert " + png + " -format '" + PixelFormat(points) + "' info:").out);
    ASSERT_EQ(got.size(), points.size());
    for (size_t p = 0; p < points.size(); ++p) {
      EXPECT_EQ(got[p], raw.At(c.retrace, points[p].first, points[p].second)) << points[p].first;
    }
  }
  std::string text = Path("text.png");
  double afterGraphics = (raw.frames() + 20) * double(kTicksPerRetrace) / 25175000.0;
  ASSERT_EQ(Record("--out " + text + " --at " + std::to_string(afterGraphics) + " " + kTrail).code, 0);
  EXPECT_EQ(Sh("identify -format '%w %h' " + text).out, "640 400");
}

TEST_F(RecorderTest, FramesFolderHoldsEveryRetrace) {
  RawRun raw = Raw(kWave);
  std::string dir = Path("frames");
  ASSERT_EQ(Record("--frames " + dir + " " + kWave).code, 0);
  long count = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    (void)e;
    ++count;
  }
  EXPECT_EQ(count, raw.frames());
  EXPECT_TRUE(fs::exists(dir + "/frame-000001.png"));
  std::vector<std::pair<int, int>> points = {{0, 0}, {100, 50}, {200, 150}, {319, 199}};
  for (long k : {1L, 40L, 64L, 65L, 100L, raw.frames()}) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame-%06ld.png", k);
    std::string png = dir + name;
    EXPECT_EQ(Sh("identify -format '%w %h %r' " + png).out.substr(0, 19), "320 200 PseudoClass") << k;
    std::vector<Rgb> got = ParseColours(Sh("convert " + png + " -format '" + PixelFormat(points) + "' info:").out);
    ASSERT_EQ(got.size(), points.size());
    for (size_t p = 0; p < points.size(); ++p) EXPECT_EQ(got[p], raw.At(k, points[p].first, points[p].second)) << k;
  }
}

TEST_F(RecorderTest, Rgb24IsOneFramePerRawRecord) {
  RawRun raw = Raw(kWave);
  std::string rgb = Sh(kBinary + " record --format rgb24 --out - " + kWave).out;
  ASSERT_EQ(long(rgb.size()), raw.frames() * 192000);
  for (long k : {1L, 50L, 65L, raw.frames()}) {
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {150, 100}, {250, 20}}) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(rgb.data()) + (k - 1) * 192000 + (y * 320 + x) * 3;
      EXPECT_EQ((Rgb{p[0], p[1], p[2]}), raw.At(k, x, y)) << k << " " << x << "," << y;
    }
  }
  std::string big = Sh(kBinary + " record --format rgb24 --scale 3 --duration 0.5 --out - " + kWave).out;
  EXPECT_EQ(big.size(), size_t(35) * 960 * 600 * 3);
}

// Packed RGB at any size is the image scaled as ScaleImage scales it, each
// index through the table: whole multiples of the size (the videos' 640x400,
// the raw frames' --scale) and the rest, a full table and a short one.
TEST(ToRgb24, IsTheScaledImageThroughItsTable) {
  auto image = [](int width, int height, int entries) {
    yex::RecordedImage im;
    im.width = width;
    im.height = height;
    for (int i = 0; i < entries; ++i) im.table.push_back(uint32_t(i) * 0x010305u ^ 0x00A05Au);
    for (int i = 0; i < width * height; ++i) im.pixels.push_back(uint8_t((i * 7 + i / width * 3) % entries));
    return im;
  };
  const struct {
    yex::RecordedImage im;
    int width, height;
  } cases[] = {{image(320, 200, 256), 320, 200}, {image(320, 200, 256), 640, 400},
               {image(320, 200, 256), 960, 600}, {image(320, 200, 256), 640, 480},
               {image(320, 200, 256), 640, 200}, {image(640, 400, 5), 640, 400},
               {image(800, 600, 9), 640, 480},   {image(1, 1, 2), 2, 3}};
  for (const auto& c : cases) {
    yex::RecordedImage scaled;
    yex::ScaleImage(c.im, c.width, c.height, scaled);
    std::vector<uint8_t> expected;
    for (uint8_t i : scaled.pixels) {
      for (int shift : {16, 8, 0}) expected.push_back(uint8_t(scaled.table[i] >> shift));
    }
    std::vector<uint8_t> rgb;
    yex::ToRgb24(c.im, c.width, c.height, rgb);
    EXPECT_TRUE(rgb == expected) << c.im.width << "x" << c.im.height << " to " << c.width << "x" << c.height;
  }
}

// Videos at the retrace rate, 640x400 shown at 4:3; the Matroska one is
// lossless, so its colours are exact.
TEST_F(RecorderTest, Videos) {
  if (!Have("ffmpeg") || !Have("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  RawRun raw = Raw(kWave);
  long total = raw.frames() + 70;
  for (std::string ext : {"mp4", "webm", "mkv"}) {
    SCOPED_TRACE(ext);
    std::string video = Path("run." + ext);
    ASSERT_EQ(Record("--out " + video + " --hold-text 1 " + kWave).code, 0);
    std::string info = Sh("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=width,height,r_frame_rate,nb_read_frames,display_aspect_ratio -of compact " +
                          video)
                           .out;
    EXPECT_NE(info.find("width=640|height=400"), std::string::npos) << info;
    // MP4 keeps the rate exactly; Matroska and WebM count in milliseconds.
    if (ext == "mp4") {
      EXPECT_NE(info.find("r_frame_rate=125875/1796"), std::string::npos) << info;
    } else {
      long num = 0, den = 1;
      ASSERT_EQ(std::sscanf(info.substr(info.find("r_frame_rate=")).c_str(), "r_frame_rate=%ld/%ld", &num, &den), 2);
      EXPECT_NEAR(double(num) / den, 25175000.0 / 359200.0, 0.001) << info;
    }
    EXPECT_NE(info.find("nb_read_frames=" + std::to_string(total)), std::string::npos) << info;
    // WebM keeps the display size in whole pixels: 533x400.
    EXPECT_NE(info.find(ext == "webm" ? "display_aspect_ratio=533:400" : "display_aspect_ratio=4:3"), std::string::npos)
        << info;
    if (ext != "mkv") continue;
    for (long k : {1L, 30L, 65L, 120L}) {
      std::string frame = Sh("ffmpeg -v error -i " + video + " -vf 'select=eq(n\\," + std::to_string(k - 1) +
                             ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -")
                              .out;
      ASSERT_EQ(frame.size(), size_t(640 * 400 * 3));
      for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {150, 100}, {250, 20}, {319, 199}}) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(frame.data()) + ((2 * y + 1) * 640 + 2 * x + 1) * 3;
        EXPECT_EQ((Rgb{p[0], p[1], p[2]}), raw.At(k, x, y)) << k << " " << x << "," << y;
      }
    }
  }
}

// Whatever goes wrong, one message, a non-zero exit, and nothing left behind.
TEST_F(RecorderTest, FailuresLeaveNothing) {
  fs::create_directories(dir_ / "full");
  fs::create_directories(dir_ / "bin");
  std::ofstream(dir_ / "full" / "keep") << "x";
  std::string failing = Path("bin/ffmpeg");
  std::ofstream(failing) << "#!/bin/sh\necho 'no codec here' >&2\nexit 3\n";
  fs::permissions(failing, fs::perms::owner_all);
  struct Case {
    std::string command;
    std::string message;
    size_t lines = 1;  // ours, and ffmpeg's own where it speaks
  } cases[] = {
      {kBinary + " record --out " + Path("no/such/dir/x.gif"), "No such file or directory"},
      {kBinary + " record --out " + Path("x.jpeg"), "cannot tell the format"},
      {kBinary + " record --out " + Path("x.png") + " --at 500 " + kWave, "after the end"},
      {kBinary + " record --frames " + Path("full"), "not empty"},
      {kBinary + " record --out " + Path("x.gif") + " --scale 2", "--scale"},
      {"PATH=/nonexistent " + kBinary + " record --out " + Path("x.mp4"), "ffmpeg"},
      {"PATH=" + Path("bin") + ":$PATH " + kBinary + " record --out " + Path("x.mp4") + " " + kWave,
       "ffmpeg failed with exit code 3", 2},
      // Out of memory before the first frame: nothing to show.
      {kBinary + " record --out " + Path("x.gif") + " --heap 1000", "before its first frame", 2},
      // A full disk: the file may grow to 100 KB only.
      {"bash -c \"ulimit -f 100; trap '' XFSZ; exec " + kBinary + " record --out " + Path("x.gif") + " " + kTrail +
           "\"",
       "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Result r = Sh(c.command, true);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(Lines(r.out).size(), c.lines) << r.out;
    std::vector<std::string> left = Listing();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"bin", "full"}));
  }
}

// A run that runs out of memory at its start shows no frame: whatever the
// format, the runtime's report is the program's own output, on standard
// output unless the recording holds it, with its exit code, and no file.
TEST_F(RecorderTest, OutOfMemoryAtTheStartRecordsNothing) {
  const std::string report = "Runtime error 203 at 0001:FA00.\n";
  const std::string note = "yexintro: the run ended before its first frame; nothing was written\n";
  struct Case {
    std::string target;
    bool toStdout = false;
  } cases[] = {{"--out " + Path("x.gif")}, {"--out " + Path("x.png")},    {"--out " + Path("x.raw")},
               {"--out " + Path("x.rgb")}, {"--frames " + Path("dir")},   {"--out " + Path("x.mkv")},
               {"--out -", true},          {"--format gif --out -", true}};
  for (const Case& c : cases) {
    if (c.target.find(".mkv") != std::string::npos && !Have("ffmpeg")) continue;
    SCOPED_TRACE(c.target);
    Streams r = Run(kBinary + " record --heap 0 " + c.target);
    EXPECT_EQ(r.code, 203);
    EXPECT_EQ(r.out, c.toStdout ? "" : report);
    EXPECT_EQ(r.err, c.toStdout ? report + note : note);
    EXPECT_TRUE(Listing().empty());
  }
}

std::string Mode(const fs::path& path) {
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", unsigned(fs::status(path).permissions()));
  return octal;
}

bool IsPng(const std::string& bytes) { return bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

// A symbolic link is written through: the file it names is replaced (or
// made), the link stays, and nothing is left beside either. A link into the
// system's folders (here standard output) is written in place.
TEST_F(RecorderTest, WritesThroughSymbolicLinks) {
  fs::create_directories(dir_ / "elsewhere");
  std::ofstream(dir_ / "elsewhere" / "real.png") << "old";
  std::ofstream(dir_ / "real.png") << "old";
  fs::create_directories(dir_ / "empty");
  struct Case {
    std::string link, pointsTo, target;  // target: what gets the picture
    std::string options = "--out";
  } cases[] = {
      {"link.png", "real.png", "real.png"},
      {"far.png", "elsewhere/real.png", "elsewhere/real.png"},
      {"chain.png", "link.png", "real.png"},
      {"dangling.png", "elsewhere/new.png", "elsewhere/new.png"},
      {"frames", "empty", "empty/frame-000001.png", "--frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::create_symlink(c.pointsTo, dir_ / c.link);
    Result r = Record(c.options + " " + Path(c.link) + " --format png --effect trail --key-at 0.3");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::is_symlink(dir_ / c.link));
    EXPECT_EQ(fs::read_symlink(dir_ / c.link), c.pointsTo);
    EXPECT_TRUE(IsPng(ReadFile(dir_ / c.target)));
    for (const fs::path& d : {dir_, dir_ / "elsewhere"}) {
      for (const auto& e : fs::directory_iterator(d)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
  }
  fs::create_symlink("/dev/stdout", dir_ / "out.png");
  EXPECT_EQ(Record("--out " + Path("out.png") + " --effect trail --key-at 0.3 >" + Path("shell.png")).code, 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "out.png"));
  EXPECT_TRUE(IsPng(ReadFile(dir_ / "shell.png")));
}

// What is replaced keeps its mode: a file only its owner may read, a folder
// only its owner may enter, and (for root, who may write it) a read-only file.
TEST_F(RecorderTest, ReplacedOutputsKeepTheirMode) {
  struct Case {
    std::string name, options;
    std::string mode;
  } cases[] = {
      {"private.gif", "--out", "0600"},
      {"shared.raw", "--out", "0664"},
      {"frames", "--frames", "0700"},
      {"readonly.png", "--out", "0444"},
  };
  for (const Case& c : cases) {
    if (c.mode == "0444" && geteuid() != 0) continue;
    SCOPED_TRACE(c.name);
    if (c.options == "--frames") {
      fs::create_directory(dir_ / c.name);
    } else {
      std::ofstream(dir_ / c.name) << "old";
    }
    fs::permissions(dir_ / c.name, fs::perms(std::stoi(c.mode, nullptr, 8)));
    Result r = Record(c.options + " " + Path(c.name) + " --effect trail --key-at 0.3");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(ReadFile(dir_ / c.name), "old");
    EXPECT_EQ(Mode(dir_ / c.name), c.mode);
  }
}

// What the user could not open for writing is refused, as it is, with exit
// code 1. Run as root, the program is run as the unprivileged user nobody,
// for whom the modes hold.
TEST_F(RecorderTest, RefusesWhatTheUserMayNotWrite) {
  std::string asUser;
  uid_t user = geteuid();
  if (user == 0) {
    if (!Have("setpriv")) GTEST_SKIP() << "no setpriv to run the program as an ordinary user";
    user = 65534;
    asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    fs::permissions(dir_, fs::perms::all);
    ASSERT_EQ(chown(dir_.c_str(), user, user), 0);
  }
  struct Case {
    std::string name, options;
    std::string mode;
    bool theirs;  // owned by the user running it
  } cases[] = {
      {"readonly.gif", "--out", "0444", true},
      {"others.png", "--out", "0644", false},
      {"closed", "--frames", "0555", true},
  };
  for (const Case& c : cases) {
    if (!c.theirs && user == geteuid()) continue;  // an ordinary user cannot give a file away
    SCOPED_TRACE(c.name);
    bool folder = c.options == "--frames";
    if (folder) {
      fs::create_directory(dir_ / c.name);
    } else {
      std::ofstream(dir_ / c.name) << "old";
    }
    if (c.theirs) {
      ASSERT_EQ(chown((dir_ / c.name).c_str(), user, user), 0);
    }
    fs::permissions(dir_ / c.name, fs::perms(std::stoi(c.mode, nullptr, 8)));
    Result r = Sh(asUser + kBinary + " record " + c.options + " " + Path(c.name) + " --effect trail --key-at 0.3",
                  true);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("Permission denied"), std::string::npos) << r.out;
    EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;
    if (folder) {
      EXPECT_TRUE(fs::is_empty(dir_ / c.name));
    } else {
      EXPECT_EQ(ReadFile(dir_ / c.name), "old");
    }
    EXPECT_EQ(Mode(dir_ / c.name), c.mode);
  }
  for (const auto& e : fs::directory_iterator(dir_)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// A file the user may write, in a folder where they may not make or replace
// one: written where it is (left as it was until the first byte), and a new
// file or folder there is refused naming the folder. Run as root, the
// program is run as nobody.
TEST_F(RecorderTest, WritesInPlaceWhereItMayNotReplace) {
  uid_t user = yextest::UnprivilegedUser();
  fs::permissions(dir_, fs::perms::all);
  fs::create_directory(dir_ / "locked");
  fs::create_directory(dir_ / "sticky");
  struct Case {
    std::string folder, args;  // the file in `folder` is "mine.png", "old" before
    int code;
    std::string message;      // empty: the file is written
    bool othersFile = false;  // the file is not the user's, but they may write it
  } cases[] = {
      {"locked", "--out " + Path("locked/mine.png"), 0, ""},
      {"locked", "--out " + Path("locked/mine.png") + " --at 500", 2, "after the end"},
      {"locked", "--out " + Path("locked/new.png"), 1,
       "cannot write '" + Path("locked/new.png") + "': cannot make a file in '" + Path("locked") +
           "': Permission denied"},
      {"locked", "--frames " + Path("locked/frames"), 1,
       "cannot write into '" + Path("locked/frames") + "': cannot make a folder in '" + Path("locked") +
           "': Permission denied"},
      // A sticky folder as /tmp is: anyone may make files, only their owner replace them.
      {"sticky", "--out " + Path("sticky/mine.png"), 0, "", true},
  };
  for (const Case& c : cases) {
    if (c.othersFile && geteuid() != 0) continue;  // an ordinary user cannot give a file away
    SCOPED_TRACE(c.args);
    fs::path file = dir_ / c.folder / "mine.png";
    fs::permissions(dir_ / c.folder, fs::perms::all);
    std::ofstream(file) << "old";
    fs::permissions(file, c.othersFile ? fs::perms(0666) : fs::perms(0644));
    if (!c.othersFile) {
      ASSERT_EQ(chown(file.c_str(), user, user), 0);
    }
    fs::permissions(dir_ / c.folder, c.folder == "sticky" ? fs::perms(01777) : fs::perms(0555));
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    std::vector<std::string> args{kBinary, "record", "--effect", "trail", "--key-at", "0.3", "--format", "png"};
    std::istringstream words(c.args);
    for (std::string w; words >> w;) args.push_back(w);
    yextest::ProcessResult r = yextest::RunProcessUnprivileged(args);
    EXPECT_EQ(r.exitCode, c.code) << r.err;
    if (c.message.empty()) {
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(IsPng(ReadFile(file)));
    } else {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
      EXPECT_EQ(ReadFile(file), "old");
    }
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_uid, before.st_uid);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_ / c.folder)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"mine.png"});
    fs::permissions(dir_ / c.folder, fs::perms::all);
  }
}

// A run far longer than the second before the kill, however fast it is made.
TEST_F(RecorderTest, KilledRunLeavesNothing) {
  const std::string run = " --effect wave --key-at 1200";
  for (std::string command :
       {"record --out " + Path("x.gif") + run, "record --frames " + Path("frames") + run,
        "record --out " + Path("x.mkv") + run, "dump --effect trail --frames 1000000 --out " + Path("x.dump")}) {
    if (command.find("mkv") != std::string::npos && !Have("ffmpeg")) continue;
    SCOPED_TRACE(command);
    Result r = Sh("{ " + kBinary + " " + command + " & pid=$!; sleep 1; kill -TERM $pid; wait $pid; }", true);
    EXPECT_EQ(r.code, 143) << r.out;
    // ffmpeg, stopped within a frame, may say so first.
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "yexintro: interrupted; nothing was written") << r.out;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 0) << "an empty line in: " << r.out;
    EXPECT_TRUE(Listing().empty());
  }
}

// Killed while a write waits on a reader that never reads: the write gives
// way, and the run ends as a killed one, not as a failed write. What went
// into the pipe cannot be taken back, and the message says so.
// A raw recording runs the intro on a thread of its own while it writes: the
// intro waits for the write, and the signal still ends both.
TEST_F(RecorderTest, KilledWhileAWriteWaitsEndsAsKilled) {
  std::string fifo = Path("fifo");
  struct Case {
    std::string command;  // writing to the FIFO
    std::string message;
  } cases[] = {
      {"dump --effect trail --frames 1000 --out - > " + fifo, "standard output"},
      {"record --format raw --out - --key-at 30 > " + fifo, "standard output"},
      {"dump --effect trail --frames 1000 --out " + fifo, "'" + fifo + "'"},
      {"record --format raw --out " + fifo + " --key-at 30", "'" + fifo + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Result r = Sh("{ mkfifo " + fifo + "; sleep 10 < " + fifo + " & reader=$!; " + kBinary + " " + c.command +
                      " & pid=$!; sleep 1; kill -TERM $pid; wait $pid; code=$?; kill $reader; rm " + fifo +
                      "; exit $code; }",
                  true);
    EXPECT_EQ(r.code, 143) << r.out;
    EXPECT_EQ(r.out, "yexintro: interrupted; what was written to " + c.message + " is cut short\n");
    EXPECT_TRUE(Listing().empty());
  }
}

// Ctrl-C and Ctrl-\ typed at the terminal while the bar shows: the bar is
// cleared, one message, exit code 128 plus the signal, nothing left.
TEST_F(RecorderTest, KeysThatStopARunLeaveNothing) {
  if (!Have("script")) GTEST_SKIP() << "no 'script' to give the run a terminal";
  struct Case {
    std::string key;  // as printf writes it
    int code;
  } cases[] = {{"\\003", 130}, {"\\034", 131}};
  std::string typescript = Path("typescript");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    fs::remove(typescript);
    // The key goes in once the bar is shown, as a user would type it.
    Result r = Sh(
        "{ for i in $(seq 600); do grep -q elapsed " + typescript +
        " 2>/dev/null && break; sleep 0.05; done; printf '" + c.key + "'; sleep 1.5; } | " +
        InTerminal(kBinary + " record --frames " + Path("frames") + " --effect wave --key-at 120", typescript));
    EXPECT_EQ(r.code, c.code) << r.out;
    std::string shown = ReadFile(typescript);
    size_t bar = shown.rfind("elapsed");
    ASSERT_NE(bar, std::string::npos) << shown;
    size_t cleared = shown.find("\r\x1b[K", bar);
    size_t message = shown.find("yexintro: interrupted; nothing was written", bar);
    EXPECT_NE(cleared, std::string::npos) << shown;
    EXPECT_NE(message, std::string::npos) << shown;
    EXPECT_LT(cleared, message);
    EXPECT_EQ(Listing(), std::vector<std::string>{"typescript"});
  }
}

// Records and pictures are binary: standard output on a terminal is
// refused as wrong use, before anything is run.
TEST_F(RecorderTest, BinaryIsNotWrittenToATerminal) {
  if (!Have("script")) GTEST_SKIP() << "no 'script' to give the run a terminal";
  for (std::string args : {"record --out - --key-at 0.3", "record --format png --out - --key-at 0.3",
                           "dump --effect wave --frames 3 --out -"}) {
    SCOPED_TRACE(args);
    Result r = Sh(InTerminal(kBinary + " " + args));
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out,
              "yexintro: standard output is a terminal; redirect it to a file or a pipe, or give a file name\r\n");
  }
}

// The bar shows once a recording has taken a second: the run is long enough
// for that on a fast machine (a GIF of 150 s is made in about 1.2 s on
// several cores, too near the second; one of 600 s takes some 4).
TEST_F(RecorderTest, ProgressOnlyOnATerminal) {
  std::string gif = Path("long.gif");
  const std::string run = " --effect wave --key-at 600 --hold-text 0";
  Result quiet = Record("--out " + gif + " --effect wave --key-at 150 --hold-text 0");
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.out, "");
  if (!Have("script")) GTEST_SKIP() << "no 'script' to give the run a terminal";
  Result shown = Sh(InTerminal(kBinary + " record --out " + gif + run));
  EXPECT_EQ(shown.code, 0);
  EXPECT_NE(shown.out.find(" frames, "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("elapsed"), std::string::npos);
  EXPECT_NE(shown.out.find("left"), std::string::npos);
}

}  // namespace
