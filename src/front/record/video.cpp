// Videos, the same way on every system: ffmpeg's arguments, the frames fed
// to it and what its exit says. How it is found and started, and how bytes
// reach it, are in video_posix.cpp and video_windows.cpp.
#include "front/record/detail/video.h"

#include <cstdio>

namespace yex {

namespace {

// How the frames' colours become YUV, said in the stream too: without the
// tags each player guesses (Firefox takes BT.709, where ffmpeg converts by
// BT.601). The levels are sRGB display values, hence BT.709 primaries and
// the sRGB transfer. The BT.709 matrix at full range: all 256 levels, and
// Chromium's software conversion is exact there (its limited-range one adds
// 9 levels of blue to the golds). Each chroma sample is the mean of the 2x2
// pixels it is centred on, so a doubled 320x200 pixel keeps its colour.
const std::vector<std::string> kYuvColours = {
    "-vf",
    "scale=flags=area+accurate_rnd+bitexact:out_color_matrix=bt709:out_range=full",
    "-pix_fmt",
    "yuv420p",
    "-colorspace",
    "bt709",
    "-color_primaries",
    "bt709",
    "-color_trc",
    "iec61966-2-1",
    "-color_range",
    "pc",
    "-chroma_sample_location",
    "center"};

// The lossless video keeps RGB as it is; its tags say so, and of which
// primaries and transfer.
const std::vector<std::string> kRgbColours = {"-pix_fmt",         "bgr0",  "-colorspace", "rgb",
                                              "-color_primaries", "bt709", "-color_trc",  "iec61966-2-1",
                                              "-color_range",     "pc"};

void Append(std::vector<std::string>& a, const std::vector<std::string>& more) {
  a.insert(a.end(), more.begin(), more.end());
}

}  // namespace

std::vector<std::string> FfmpegArguments(const std::string& container, int width, int height) {
  std::vector<std::string> a = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                                "-pixel_format", "rgb24", "-video_size",
                                std::to_string(width) + "x" + std::to_string(height),
                                // The retrace rate, exactly: the dot clock over the ticks a frame.
                                "-framerate", "25175000/359200", "-i", "pipe:0",
                                // Bytes that depend neither on the time nor on the machine: no
                                // dates or versions, and a fixed number of encoder threads (the
                                // encoders' output follows that number, not the cores there are).
                                "-fflags", "+bitexact", "-flags:v", "+bitexact", "-map_metadata", "-1", "-aspect",
                                "4:3"};
  if (container == "mp4") {
    Append(a, kYuvColours);
    Append(a, {"-c:v", "libx264", "-preset", "medium", "-crf", "16", "-threads", "4", "-x264-params",
               "threads=4:lookahead-threads=1:mbtree=0", "-movflags", "+faststart", "-f", "mp4"});
  } else if (container == "webm") {
    Append(a, kYuvColours);
    Append(a, {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "realtime", "-cpu-used", "8", "-threads",
               "2", "-tile-columns", "1", "-row-mt", "0", "-f", "webm"});
  } else {
    // Lossless, every colour exact.
    Append(a, kRgbColours);
    Append(a, {"-c:v", "ffv1", "-level", "3", "-slices", "4", "-threads", "4", "-f", "matroska"});
  }
  // The temporary file the output is renamed from, reached through the
  // descriptor it inherits.
  a.push_back("/dev/fd/3");
  return a;
}

FfmpegEncoder::FfmpegEncoder(const std::string& container, int width, int height, OutputFile& out) {
  std::string program = FindProgram("ffmpeg");
  if (program.empty()) {
    throw FileError("cannot write '" + out.path() + "': videos are made by the ffmpeg program" + kNotFound);
  }
  if (out.IsStdout()) throw FileError("a video cannot be written to standard output; give a file name");
  std::fflush(out.stream());
  std::vector<std::string> args = FfmpegArguments(container, width, height);
  Start(program, args, out);
}

FfmpegEncoder::~FfmpegEncoder() { Stop(); }

void FfmpegEncoder::Stop() {
  ClosePipe();
  Kill();
}

void FfmpegEncoder::Write(const uint8_t* data, size_t size) {
  const uint8_t* p = data;
  size_t left = size;
  while (left > 0) {
    long n = WriteSome(p, left);
    if (n <= 0) {
      // ffmpeg has gone; its exit says why.
      Finish();
      throw FileError("ffmpeg stopped taking frames");
    }
    p += n;
    left -= size_t(n);
  }
}

void FfmpegEncoder::Finish() {
  ClosePipe();
  ExitStatus exit = Wait();
  if (exit.signal != 0) throw FileError("ffmpeg was killed by signal " + std::to_string(exit.signal));
  if (exit.failed) {
    throw FileError("ffmpeg failed with exit code " + std::to_string(exit.code) + " (see its message above)");
  }
}

}  // namespace yex
