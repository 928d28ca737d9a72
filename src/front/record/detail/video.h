// Videos through the ffmpeg program: raw RGB frames into its standard input,
// the encoded file out through a descriptor of the output's temporary file,
// so the finished video appears whole or not at all.
#ifndef YEX_FRONT_RECORD_DETAIL_VIDEO_H
#define YEX_FRONT_RECORD_DETAIL_VIDEO_H

#include <string>
#include <sys/types.h>
#include <vector>

#include "files/output_file.h"

namespace yex {

// The full path of `program` on PATH, or empty.
std::string FindProgram(const std::string& program);

// The arguments that ffmpeg is started with for a container ("mp4", "webm"
// or "mkv") of width x height RGB frames at the retrace rate.
std::vector<std::string> FfmpegArguments(const std::string& container, int width, int height);

class FfmpegEncoder {
 public:
  // Throws FileError when ffmpeg is not installed or cannot be started.
  FfmpegEncoder(const std::string& container, int width, int height, OutputFile& out);
  ~FfmpegEncoder();  // a run that did not finish stops ffmpeg
  FfmpegEncoder(const FfmpegEncoder&) = delete;
  FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;

  // Frames' bytes, whole frames or not.
  void Write(const uint8_t* data, size_t size);  // throws FileError
  void Finish();                                 // throws FileError

 private:
  void Stop();

  // What each system does its own way (video_posix.cpp, video_windows.cpp).
  struct ExitStatus {
    int signal = 0;  // that killed it, or 0
    bool failed = false;
    unsigned long code = 0;
  };
  static const char* const kNotFound;  // the end of the message when no ffmpeg is found
  // Starts `program` with `args` (their last: the output), the write end of
  // a pipe into its standard input in pipe_.
  void Start(const std::string& program, std::vector<std::string>& args, OutputFile& out);  // throws FileError
  long WriteSome(const uint8_t* data, size_t size);  // what one write takes, or -1
  void ClosePipe();
  void Kill();        // stops ffmpeg, if it runs, and waits for it
  ExitStatus Wait();  // throws FileError
#if defined(_WIN32)
  void* process_ = nullptr;  // its HANDLE
#else
  pid_t pid_ = -1;
#endif
  int pipe_ = -1;
};

}  // namespace yex

#endif
