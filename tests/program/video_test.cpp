// The videos' colours: each stream says how its colours are kept, and a
// frame decoded as those tags say shows the colours of the PNG still of the
// same moment. tests/web/video.test.mjs looks at the same frames in Chromium.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "front/record/detail/video.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kBinary = YEX_BINARY;

// The trail ended by a key at 2 s holds the undisturbed picture for about a
// second; 3.4 s is inside that hold, so a decoder that lands one retrace
// early or late still shows the same picture.
const std::vector<std::string> kRun = {"--effect", "trail", "--key-at", "2"};
constexpr double kAt = 3.4;
constexpr double kRetracesPerSecond = 25175000.0 / 359200.0;

using Rgb = std::array<int, 3>;

struct Image {
  int width = 0;
  int height = 0;
  std::string rgb;
  Rgb At(int x, int y) const {
    const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (size_t(y) * width + x) * 3;
    return {p[0], p[1], p[2]};
  }
};

// Pixels of the still whose 5x5 neighbourhood is all one colour: there,
// neither the halved chroma nor the codecs' blocks have anything to blur.
bool Uniform(const Image& still, int x, int y) {
  if (x < 2 || y < 2 || x >= still.width - 2 || y >= still.height - 2) return false;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      if (still.At(x + dx, y + dy) != still.At(x, y)) return false;
    }
  }
  return true;
}

// The mean of the 2x2 video pixels that show still pixel (x, y).
std::array<double, 3> Shown(const Image& video, int x, int y) {
  std::array<double, 3> sum{};
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      Rgb c = video.At(2 * x + dx, 2 * y + dy);
      for (int i = 0; i < 3; ++i) sum[i] += c[i] / 4.0;
    }
  }
  return sum;
}

class VideoColours : public ::testing::Test {
 protected:
  void SetUp() override {
    ffmpeg_ = yex::FindProgram("ffmpeg");
    ffprobe_ = yex::FindProgram("ffprobe");
    if (ffmpeg_.empty() || ffprobe_.empty()) GTEST_SKIP() << "ffmpeg is not installed";
    char tmpl[] = "/tmp/yex-video-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Records the run into `name`; the format follows its extension.
  std::string Record(const std::string& name, std::vector<std::string> extra = {}) {
    std::string path = (dir_ / name).string();
    std::vector<std::string> args = {kBinary, "record", "--out", path};
    args.insert(args.end(), kRun.begin(), kRun.end());
    args.insert(args.end(), extra.begin(), extra.end());
    yextest::ProcessResult r = yextest::RunProcess(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
  }

  // What ffprobe says of the video stream, by key.
  std::map<std::string, std::string> Probe(const std::string& video) {
    yextest::ProcessResult r = yextest::RunProcess(
        {ffprobe_, "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=pix_fmt,color_space,color_primaries,color_transfer,color_range,chroma_location", "-of",
         "default=noprint_wrappers=1", video});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::string> tags;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      size_t eq = line.find('=');
      if (eq != std::string::npos) tags[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return tags;
  }

  // One frame as 8-bit RGB, through `filter` (or as it is stored).
  Image Decode(const std::string& file, int width, int height, const std::string& filter) {
    std::vector<std::string> args = {ffmpeg_, "-v", "error", "-i", file};
    if (!filter.empty()) args.insert(args.end(), {"-vf", filter});
    args.insert(args.end(), {"-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    yextest::ProcessResult r = yextest::RunProcess(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.size(), size_t(width) * height * 3) << file;
    return {width, height, r.out};
  }

  Image Still(double at) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", at);
    return Decode(Record(std::string("still-") + seconds + ".png", {"--at", seconds}), 320, 200, "");
  }

  // Frame n (from 0) of a video, turned into RGB as its own tags say.
  Image FrameAsTagged(const std::string& video, long n) {
    std::map<std::string, std::string> tags = Probe(video);
    std::string filter = "select=eq(n\\," + std::to_string(n) + ")";
    if (tags["color_space"] != "gbr") {
      filter += ",scale=in_color_matrix=" + tags["color_space"] + ":in_range=" + tags["color_range"] +
                ":flags=accurate_rnd+full_chroma_int+bitexact";
    }
    return Decode(video, 640, 400, filter);
  }

  std::string ffmpeg_, ffprobe_;
  fs::path dir_;
};

// Matrix, range, primaries and transfer in every stream: without them each
// player guesses, and the guesses differ (Firefox shows red 227,0,0 of an
// untagged BT.601 video as 246,23,0).
TEST_F(VideoColours, StreamsSayHowTheirColoursAreKept) {
  const std::map<std::string, std::string> yuv = {{"color_space", "bt709"},
                                                  {"color_range", "pc"},
                                                  {"color_primaries", "bt709"},
                                                  {"color_transfer", "iec61966-2-1"},
                                                  {"chroma_location", "center"}};
  const std::map<std::string, std::string> rgb = {{"pix_fmt", "bgr0"},
                                                  {"color_space", "gbr"},
                                                  {"color_range", "pc"},
                                                  {"color_primaries", "bt709"},
                                                  {"color_transfer", "iec61966-2-1"}};
  for (const auto& [ext, wanted] : std::vector<std::pair<std::string, std::map<std::string, std::string>>>{
           {"mp4", yuv}, {"webm", yuv}, {"mkv", rgb}}) {
    SCOPED_TRACE(ext);
    std::map<std::string, std::string> tags = Probe(Record("run." + ext, {"--duration", "0.5"}));
    for (const auto& [key, value] : wanted) EXPECT_EQ(tags[key], value) << key;
  }
}

// Decoded as its tags say, the frame at 3.4 s has the still's colours: each
// colour that fills much of the picture within a few levels on the mean,
// every pixel inside a flat area within what the codec's loss allows; the
// lossless video every pixel exact.
TEST_F(VideoColours, FrameDecodedAsTaggedShowsTheStillsColours) {
  Image still = Still(kAt);
  // The premise: the picture stands still around that moment.
  ASSERT_EQ(Still(kAt - 0.15).rgb, still.rgb);
  ASSERT_EQ(Still(kAt + 0.15).rgb, still.rgb);
  long n = long(kAt * kRetracesPerSecond) - 1;  // the still is retrace n + 1

  struct Case {
    std::string ext;
    double meanLevels;   // largest difference of a colour's mean
    double pixelLevels;  // largest difference of a pixel in a flat area
  } cases[] = {{"mp4", 3, 10}, {"webm", 3, 14}, {"mkv", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    Image frame = FrameAsTagged(Record("run." + c.ext, {"--hold-text", "0"}), n);
    ASSERT_EQ(frame.rgb.size(), size_t(640 * 400 * 3));
    struct Sum {
      long pixels = 0;
      std::array<double, 3> levels{};
    };
    std::map<Rgb, Sum> byColour;
    double worst = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        Rgb want = still.At(x, y);
        std::array<double, 3> got = Shown(frame, x, y);
        if (c.ext == "mkv") {
          ASSERT_EQ(frame.At(2 * x, 2 * y), want) << x << "," << y;
          ASSERT_EQ(frame.At(2 * x + 1, 2 * y + 1), want) << x << "," << y;
        }
        if (!Uniform(still, x, y)) continue;
        Sum& s = byColour[want];
        ++s.pixels;
        for (int i = 0; i < 3; ++i) {
          s.levels[i] += got[i];
          worst = std::max(worst, std::fabs(got[i] - want[i]));
        }
      }
    }
    EXPECT_LE(worst, c.pixelLevels);
    int colours = 0;
    for (const auto& [want, s] : byColour) {
      if (s.pixels < 16) continue;  // a few flat pixels say little of a mean
      ++colours;
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(s.levels[i] / s.pixels, want[i], c.meanLevels)
            << "colour " << want[0] << "," << want[1] << "," << want[2] << " channel " << i;
      }
    }
    // Black, white, the golds, the silvers and the reds, the red of "#1"
    // among them.
    EXPECT_GE(colours, 10);
    EXPECT_GE((byColour[{227, 0, 0}].pixels), 16);
  }
}

}  // namespace
