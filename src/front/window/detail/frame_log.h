// --frame-log: a line for every retrace the intro saw, with its time, for
// timing a live run: retrace number, milliseconds since the intro started,
// blanked (0 or 1), and the checksums of the colour table and the frame.
#ifndef YEX_FRONT_WINDOW_DETAIL_FRAME_LOG_H
#define YEX_FRONT_WINDOW_DETAIL_FRAME_LOG_H

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>

#include "files/output_file.h"
#include "pc/machine.h"

namespace yex {

// Written from the intro's thread; appears whole, at Finish, or not at all.
class FrameLog final : public FrameSink {
 public:
  explicit FrameLog(const std::string& path);  // throws FileError

  // The lines' times count from now.
  void Start();
  void OnRetrace(uint64_t k, const FrameView& frame) override;
  // Every line written and the file in place; lines after it are dropped.
  // Throws FileError.
  void Finish();

 private:
  std::mutex mutex_;
  OutputFile out_;
  std::chrono::steady_clock::time_point start_;
  int error_ = 0;  // errno of the first line that could not be written
  bool finished_ = false;
};

// Finishes `log` when there is one; false, with the reason on standard
// error, when it could not be written.
bool FinishFrameLog(FrameLog* log);

}  // namespace yex

#endif
