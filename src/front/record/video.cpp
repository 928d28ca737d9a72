#include "front/record/video.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

// Windows starts ffmpeg its own way: video_windows.cpp.
#if !defined(_WIN32)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace yex {

#if !defined(_WIN32)
std::string FindProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + program;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}
#endif

namespace {

// How the frames' colours become YUV, said in the stream too: without the
// tags each player guesses (Firefox takes BT.709, where ffmpeg converts by
// BT.601). The levels are sRGB display values, hence BT.709 primaries and
// the sRGB transfer. The BT.709 matrix at full range: all 256 levels, and
// Chromium's software conversion is exact there (its limited-range one adds
// 9 levels of blue to the golds). Each chroma sample is the mean of the 2x2
// pixels it is centred on, so a doubled 320x200 pixel keeps its colour.
const std::vector<std::string> kYuvColours = {
    "-vf", "scale=flags=area+accurate_rnd+bitexact:out_color_matrix=bt709:out_range=full",
    "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709",
    "-color_trc", "iec61966-2-1", "-color_range", "pc", "-chroma_sample_location", "center"};

// The lossless video keeps RGB as it is; its tags say so, and of which
// primaries and transfer.
const std::vector<std::string> kRgbColours = {
    "-pix_fmt", "bgr0", "-colorspace", "rgb", "-color_primaries", "bt709",
    "-color_trc", "iec61966-2-1", "-color_range", "pc"};

void Append(std::vector<std::string>& a, const std::vector<std::string>& more) {
  a.insert(a.end(), more.begin(), more.end());
}

}  // namespace

std::vector<std::string> FfmpegArguments(const std::string& container, int width, int height) {
  std::vector<std::string> a = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                "-f", "rawvideo", "-pixel_format", "rgb24",
                                "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                // The retrace rate, exactly: the dot clock over the ticks a frame.
                                "-framerate", "25175000/359200", "-i", "pipe:0",
                                // Bytes that depend neither on the time nor on the machine: no
                                // dates or versions, and a fixed number of encoder threads (the
                                // encoders' output follows that number, not the cores there are).
                                "-fflags", "+bitexact", "-flags:v", "+bitexact", "-map_metadata", "-1",
                                "-aspect", "4:3"};
  if (container == "mp4") {
    Append(a, kYuvColours);
    Append(a, {"-c:v", "libx264", "-preset", "medium", "-crf", "16", "-threads", "4",
               "-x264-params", "threads=4:lookahead-threads=1:mbtree=0", "-movflags", "+faststart", "-f", "mp4"});
  } else if (container == "webm") {
    Append(a, kYuvColours);
    Append(a, {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "realtime", "-cpu-used", "8",
               "-threads", "2", "-tile-columns", "1", "-row-mt", "0", "-f", "webm"});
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

#if !defined(_WIN32)
FfmpegEncoder::FfmpegEncoder(const std::string& container, int width, int height, OutputFile& out) {
  std::string program = FindProgram("ffmpeg");
  if (program.empty()) {
    throw FileError("cannot write '" + out.path() +
                    "': videos are made by the ffmpeg program, which is not installed (on Debian: apt install ffmpeg)");
  }
  if (out.IsStdout()) throw FileError("a video cannot be written to standard output; give a file name");
  std::fflush(out.stream());
  int fds[2];
  if (pipe(fds) != 0) throw FileError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(out.stream()), 3);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<std::string> args = FfmpegArguments(container, width, height);
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    throw FileError("cannot start " + program + ": " + std::strerror(rc));
  }
  pid_ = pid;
  pipe_ = fds[1];
#ifdef F_SETPIPE_SZ
  // A pipe of 64 KB wakes ffmpeg for every twelfth of a frame; one of 1 MiB
  // lets both sides work in long stretches. Where it cannot grow, it works
  // as it is.
  (void)fcntl(pipe_, F_SETPIPE_SZ, 1 << 20);
#endif
}

FfmpegEncoder::~FfmpegEncoder() { Stop(); }

void FfmpegEncoder::Stop() {
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
}

void FfmpegEncoder::Write(const uint8_t* data, size_t size) {
  const uint8_t* p = data;
  size_t left = size;
  while (left > 0) {
    ssize_t n = ::write(pipe_, p, left);
    if (n < 0 && errno == EINTR) continue;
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
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw FileError(std::string("lost ffmpeg: ") + std::strerror(errno));
  }
  pid_ = -1;
  if (WIFSIGNALED(status)) throw FileError("ffmpeg was killed by signal " + std::to_string(WTERMSIG(status)));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw FileError("ffmpeg failed with exit code " + std::to_string(WEXITSTATUS(status)) +
                    " (see its message above)");
  }
}

#endif

}  // namespace yex
