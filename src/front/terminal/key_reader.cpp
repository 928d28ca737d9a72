/*
 * Feeds terminal bytes, read or typed, to a decoder and posts at most one keystroke for each time
 * a key is wanted; Post clears `wanted_`, so later bytes are left alone until it is set again.
 */
#include "front/terminal/detail/key_reader.h"

#include <cerrno>
#include <unistd.h>

namespace yex::term {

int KeyReader::TimeoutMs(Clock::time_point now) const {
  if (!wanted_ || !decoder_.Pending()) return -1;
  if (now >= escapeDeadline_) return 0;
  // Rounded up: 0.3 ms left gives 1, where 0 would wake the caller before the deadline with
  // nothing to do.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(escapeDeadline_ - now);
  return int(left.count());
}

void KeyReader::Service(bool readable, Clock::time_point now) {
  if (!wanted_) return;
  if (readable) ReadByte(now);
  if (decoder_.Pending() && now >= escapeDeadline_) Post(decoder_.Timeout());
}

void KeyReader::FeedTyped(const std::string& bytes, Clock::time_point now) {
  for (char byte : bytes) {
    if (!wanted_) return;
    escapeDeadline_ = now + kEscapeWait;
    Post(decoder_.Feed(uint8_t(byte)));
  }
}

void KeyReader::ReadByte(Clock::time_point now) {
  uint8_t byte;
  ssize_t n = read(fd_, &byte, 1);
  if (n == 1) {
    escapeDeadline_ = now + kEscapeWait;
    Post(decoder_.Feed(byte));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    wanted_ = false;  // no more keys will come
  }
}

void KeyReader::Post(std::optional<uint16_t> keystroke) {
  if (!keystroke || !wanted_) return;
  post_(*keystroke);
  wanted_ = false;
}

}  // namespace yex::term
