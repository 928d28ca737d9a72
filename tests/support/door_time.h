// A door session's time in tests: one clock that is the Machine's Clock and
// the session's LineWait, and the caller at the other end of the line on
// the same time. Only one of the intro's thread and the line's runs at
// once, so a run is the same run every time, whatever the machine's load:
//   - the intro's SleepUntil moves time up to the line's deadline (or to
//     the moment the line has something to do: the intro's wake), then
//     hands over and waits for the line to hand back;
//   - the line's Wait serves the caller, then polls without waiting; with
//     nothing ready it hands back to the intro, or, while the intro is away
//     (waiting for the terminal's answers, or done), moves time itself;
//   - the caller's sends, hang-ups and the like fall at their ticks, and
//     what the door sent is read at every hand-over, stamped with the tick.
// The clock says it is no virtual one: the Machine takes the real clock's
// path, as the door does, on this exact time.
//
// No run hangs: a run that goes past its virtual limit, or spins at one
// tick, is failed and the caller hung up on; one that outlasts its wall
// limit aborts the test with what it was waiting for.
#ifndef YEX_TESTS_SUPPORT_DOOR_TIME_H
#define YEX_TESTS_SUPPORT_DOOR_TIME_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "front/door/detail/line_wait.h"
#include "pc/machine.h"

namespace yextest {

// Seconds to ticks and back, on the 25.175 MHz clock.
uint64_t Ticks(double seconds);
double Seconds(uint64_t ticks);

class DoorTime;

// The caller's end of the line, driven on the line's thread from within
// the door's waits. Actions are set up before the session runs, or from
// within another action or a watch.
class DoorCaller {
 public:
  // `action` at `seconds` into the session.
  void At(double seconds, std::function<void(DoorCaller&)> action);
  // `watch` after every read of what the door sent.
  void Watch(std::function<void(DoorCaller&)> watch) { watches_.push_back(std::move(watch)); }

  // All of `bytes`, as fast as the line takes them.
  void Send(const std::string& bytes) { outgoing_ += bytes; }
  // `unit` over and over, as fast as the line takes it, from now on.
  void Flood(const std::string& unit);
  void HangUp();
  void ShutWrite();  // sends no more once what it has is out, reads on
  void StopReading() { reading_ = false; }
  // `bytes` to another descriptor now (a board's stop pipe).
  void WriteTo(int fd, const std::string& bytes);

  double Now() const;
  uint64_t NowTicks() const;
  const std::string& received() const { return received_; }
  // The tick each byte arrived at.
  const std::vector<uint64_t>& arrivals() const { return arrivals_; }
  // When the first byte of `what` at or after `from` arrived, -1 if it did not.
  double ArrivalOf(const std::string& what, size_t from = 0) const;
  double hungUpAt() const { return hungUpAt_; }

 private:
  friend class DoorTime;
  struct Event {
    uint64_t tick;
    std::function<void(DoorCaller&)> action;
  };
  // Everything due by now: the actions, the bytes, the reads.
  void Serve();
  void Read();
  uint64_t NextTick() const;

  DoorTime* time_ = nullptr;
  int fd_ = -1;
  std::vector<Event> events_;
  std::vector<std::function<void(DoorCaller&)>> watches_;
  std::string outgoing_, flood_;
  bool reading_ = true, writing_ = true, shutPending_ = false, closed_ = false;
  double hungUpAt_ = -1;
  std::string received_;
  std::vector<uint64_t> arrivals_;
};

class DoorTime final : public yex::door::LineWait {
 public:
  // The caller on `callerFd` (not owned); -1 for a clock with no line. A
  // run past `virtualSeconds` is failed; one that takes `wallSeconds` aborts.
  explicit DoorTime(int callerFd, double virtualSeconds = 240, double wallSeconds = 90);
  ~DoorTime() override;

  // The Machine's clock: this time, for the one Machine that owns it.
  std::unique_ptr<yex::Clock> MakeClock();
  DoorCaller& caller() { return caller_; }
  uint64_t Now();
  // What went wrong with the run (past its limit, spinning), or empty.
  std::string failure();

  // --- yex::door::LineWait, on the line's thread ---
  int Wait(yex::Clock& clock, pollfd* fds, nfds_t count, uint64_t until) override;
  void IntroAway() override;
  void IntroBack() override;
  void LineDone() override;

 private:
  friend class DoorCaller;
  class IntroClock;
  enum class Turn { Intro, Line };
  // --- the clock, on the intro's thread ---
  uint64_t IntroNow();
  void IntroSleepUntil(uint64_t tick);

  void TakeTurn(std::unique_lock<std::mutex>& lock, Turn who);
  void Await(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done, const char* what);
  bool LineReady();
  void Fail(const std::string& why);

  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t now_ = 0;
  Turn turn_ = Turn::Line;
  bool introAway_ = true;  // until the session says it may start
  std::thread::id introThread_;
  bool haveIntroThread_ = false;
  bool lineDone_ = false;
  uint64_t lineUntil_ = 0;
  std::vector<pollfd> lineFds_;
  uint64_t spinTick_ = 0;
  uint64_t spins_ = 0;
  double virtualSeconds_, wallSeconds_;
  std::chrono::steady_clock::time_point wallEnd_;
  std::string failure_;
  DoorCaller caller_;
};

}  // namespace yextest

#endif
