// The first key typed, read from the terminal one byte at a time and no
// more than the key needs: what is typed after it stays for the shell.
#ifndef YEX_FRONT_TERMINAL_DETAIL_KEY_READER_H
#define YEX_FRONT_TERMINAL_DETAIL_KEY_READER_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "front/terminal/detail/keys.h"

namespace yex::term {

class KeyReader {
 public:
  using Clock = std::chrono::steady_clock;
  // The rest of an escape sequence comes at once; an Escape that nothing
  // follows for this long is the Escape key.
  static constexpr std::chrono::milliseconds kEscapeWait{40};

  KeyReader(int fd, std::function<void(uint16_t)> post) : fd_(fd), post_(std::move(post)) {}

  int fd() const { return fd_; }
  // The first key has not come yet, and reading may go on.
  bool wanted() const { return wanted_; }
  // No key is wanted any more (Ctrl-Break came first).
  void Stop() { wanted_ = false; }

  // How long a poll may wait before Service is due again; -1 for as long
  // as it likes.
  int TimeoutMs(Clock::time_point now) const;
  // After a poll, whatever woke it: one byte if `readable`, then an Escape
  // whose wait is over.
  void Service(bool readable, Clock::time_point now);
  // Bytes read before the reader started (typed while the terminal was
  // asked what it can draw), as if read now.
  void FeedTyped(const std::string& bytes, Clock::time_point now);

 private:
  void ReadByte(Clock::time_point now);
  void Post(std::optional<uint16_t> keystroke);

  int fd_;
  std::function<void(uint16_t)> post_;
  KeyDecoder decoder_;
  bool wanted_ = true;
  Clock::time_point escapeDeadline_{};
};

}  // namespace yex::term

#endif
