/*
 * Writes a line per retrace under a mutex shared with starting and finishing the log. The first
 * failed write is remembered and stops further lines, and Finish then throws instead of committing
 * the file.
 */
#include "front/window/detail/frame_log.h"

#include <cstdio>
#include <cstring>

#include "pc/frame.h"

namespace yex {

FrameLog::FrameLog(const std::string& path) : out_(path), start_(std::chrono::steady_clock::now()) {}

void FrameLog::Start() {
  std::lock_guard lock(mutex_);
  start_ = std::chrono::steady_clock::now();
}

void FrameLog::OnRetrace(uint64_t k, const FrameView& frame) {
  std::lock_guard lock(mutex_);
  if (finished_ || error_ != 0) return;
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  if (std::fprintf(out_.stream(), "%llu %.3f %d %016llx %016llx\n", (unsigned long long)k, ms, frame.blanked ? 1 : 0,
                   (unsigned long long)Checksum(frame.palette, kPaletteBytes),
                   (unsigned long long)Checksum(frame.pixels, kFrameBytes)) < 0) {
    // EIO stands in for a missing errno, because 0 in error_ means that nothing has failed.
    error_ = errno != 0 ? errno : EIO;
  }
}

void FrameLog::Finish() {
  std::lock_guard lock(mutex_);
  if (finished_) return;
  // Set before anything can throw, so a second call returns quietly even after a failed first one.
  finished_ = true;
  // A line that failed on the way (a full disk) may have left nothing in
  // the buffer for the last flush to fail on.
  if (error_ == 0 && std::ferror(out_.stream())) error_ = EIO;
  if (error_ != 0) throw FileError("cannot write '" + out_.path() + "': " + std::strerror(error_));
  out_.Commit();
}

bool FinishFrameLog(FrameLog* log) {
  if (log == nullptr) return true;
  try {
    log->Finish();
    return true;
  } catch (const FileError& e) {
    std::fprintf(stderr, "yexintro: %s\n", e.what());
    return false;
  }
}

}  // namespace yex
