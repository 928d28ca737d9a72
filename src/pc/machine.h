// The seam between the intro and the hosts that show it.
//
// The intro (src/intro, src/effects, src/picture, src/vga, src/runtime) runs
// as it ran on a PC, against our models of the VGA adapter, the BIOS keyboard
// buffer and the text screen. A Machine joins those models to a host:
//
//   time       a Clock, real or virtual, in VGA dot-clock ticks (25.175 MHz)
//              from program start. Time passes only in DelayMs and in reads of
//              the input-status port. Retrace k begins at tick 359,200 x k.
//   keys in    PostKey / PostBreak from any thread; a virtual run schedules
//              them at ticks. They reach the BIOS buffer when the intro looks.
//   frames out FrameSink::OnRetrace at every retrace (virtual clock) or at
//              the latest retrace since the last call (real clock), on the
//              intro's thread, with the frame, colour table and blank flag.
//   text out   TextSink gets the console's operations as they happen and can
//              read the text screen model.
//   exit       Run() returns the exit code; the intro's ExitProgram unwinds.
//
// One Machine runs at a time (the intro's state is module-level, as it was).
#ifndef YEX_PC_MACHINE_H
#define YEX_PC_MACHINE_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/platform.h"

namespace yex {

inline constexpr uint64_t kTicksPerSecond = 25'175'000;
inline constexpr uint64_t kTicksPerMs = 25'175;
inline constexpr uint64_t kTicksPerRetrace = 359'200;
inline constexpr uint64_t kRetraceLength = 1'600;
inline constexpr uint64_t kPortReadTicks = 25;
inline constexpr double kRetraceHz = double(kTicksPerSecond) / double(kTicksPerRetrace);

inline constexpr int kFrameBytes = 64000;
inline constexpr int kPaletteBytes = 768;

// What the monitor shows: 64,000 palette indices, 768 6-bit levels, and
// whether the screen-off bit blanks it.
struct FrameView {
  const uint8_t* pixels;
  const uint8_t* palette;
  bool blanked;
};

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Retrace k has begun; `frame` is what it scans out.
  virtual void OnRetrace(uint64_t k, const FrameView& frame) = 0;
  // The adapter left or entered the graphics mode.
  virtual void OnModeChange(bool graphics) { (void)graphics; }
};

class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void OnTextMode(uint8_t columns, uint8_t rows) {
    (void)columns;
    (void)rows;
  }
  virtual void OnConsole(ConsoleOp op, uint8_t ch, uint8_t attribute) = 0;
  virtual void OnExit(int code) { (void)code; }
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual bool IsVirtual() const = 0;
  virtual uint64_t Now() = 0;
  // Let time pass until `tick`; a real clock sleeps, a virtual one jumps.
  virtual void SleepUntil(uint64_t tick) = 0;
  // Wake a SleepUntil early (a key arrived); virtual clocks ignore it.
  virtual void Interrupt() {}
};

// Time that passes only when told to: recordings, tests, benchmarks. Here in
// full so that the Machine's port reads move it without a call.
class VirtualClock final : public Clock {
 public:
  bool IsVirtual() const override { return true; }
  uint64_t Now() override { return now_; }
  void SleepUntil(uint64_t tick) override {
    if (tick > now_) now_ = tick;
  }

 private:
  uint64_t now_ = 0;
};

std::unique_ptr<Clock> MakeVirtualClock();
std::unique_ptr<Clock> MakeRealClock();

// A run ended by the intro's ExitProgram.
struct ProgramExit {
  int code;
};

// Raised out of Run when a virtual run would wait for a keystroke that no
// schedule will ever bring.
struct StalledRun : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct MachineConfig {
  // The text mode the program starts in: its size and the attribute under
  // the cursor. Mode 3 in 80x25 light grey on black unless a host says else.
  uint8_t textMode = 3;
  uint8_t textColumns = 80;
  uint8_t textRows = 25;
  uint8_t textAttribute = 0x07;
  // Time of day at start, in hundredths of a second after midnight.
  uint32_t timeOfDay = 0;
  // Conventional memory left for AllocateBlock.
  uint32_t heapBytes = 512 * 1024;
  // The intro's choices, in place of its draws: the effect (its place in
  // the table, effects/effects.h; -1: drawn, as the original did), the
  // wave-lines' blue base level (-1: drawn), and whether each wave-lines
  // frame waits for the next retrace.
  int8_t effect = -1;
  int16_t blue = -1;
  bool pacedWave = true;
  // The user's art in the layouts the intro draws, or null for the built-in
  // one: a picture in the SCREEN 5 layout (PictureData) or, with
  // pictureScreenLayout, the screen layout (ScreenPictureData), and an
  // information screen (InfoScreenData). The bytes are the host's, kept
  // while the machine runs.
  const uint8_t* picture = nullptr;
  bool pictureScreenLayout = false;
  const uint8_t* infoScreen = nullptr;
};

class Machine {
 public:
  Machine(std::unique_ptr<Clock> clock, MachineConfig config);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  void AddFrameSink(FrameSink* sink) { frameSinks_.push_back(sink); }
  void AddTextSink(TextSink* sink) { textSinks_.push_back(sink); }

  // Keystrokes, from any thread; PostBreakFromSignal from a signal handler.
  void PostKey(uint16_t keystroke);
  void PostBreak();
  static void PostBreakFromSignal();  // async-signal-safe
  // A virtual run's schedule: the keystroke (or Ctrl-Break) at `tick`.
  void ScheduleKey(uint64_t tick, uint16_t keystroke);
  void ScheduleBreak(uint64_t tick);

  // Runs the whole program: start-up, the intro, exit. Returns the exit code.
  int Run();
  // Runs `body` in place of the intro (tests, dumps), after start-up.
  template <typename F>
  int RunWith(F body);

  Clock& clock() { return *clock_; }
  uint64_t Now() { return clock_->Now(); }
  const MachineConfig& config() const { return config_; }
  FrameView Frame() const;
  // Bytes still free in the heap model.
  uint32_t HeapFree() const { return config_.heapBytes - heapUsed_; }

  // --- for pc/platform_pc.cpp -----------------------------------
  static Machine& Current() {
    if (current_ == nullptr) NoMachine();
    return *current_;
  }
  static bool HasCurrent() { return current_ != nullptr; }
  void Delay(uint16_t ms);
  // The input-status port's retrace bit; each read takes kPortReadTicks.
  // The read that only moves the virtual clock: the bit, else -1, where
  // the read must be made slowly.
  int ReadRetraceQuickly();
  bool ReadRetraceSlowly();
  void PollInput();
  void WaitInput();
  void* Allocate(uint16_t size);
  void TimeOfDay(uint8_t* h, uint8_t* m, uint8_t* s, uint8_t* c);
  void VideoModeSet(uint8_t mode, bool font8x8);
  void Console(ConsoleOp op, uint8_t ch, uint8_t attribute);
  void Stdout(const char* text);
  std::string& StdoutCapture() { return stdout_; }
  bool captureStdout = false;

 private:
  struct Scheduled {
    uint64_t tick;
    bool isBreak;
    uint16_t keystroke;
  };
  [[noreturn]] static void NoMachine();
  void Reset();
  void AdvanceTo(uint64_t tick);
  void EmitRetraces();
  void Deliver(bool isBreak, uint16_t keystroke);
  void Post(bool isBreak, uint16_t keystroke);
  void Schedule(uint64_t tick, bool isBreak, uint16_t keystroke);
  int Finish(int code);

  static inline Machine* current_ = nullptr;
  std::unique_ptr<Clock> clock_;
  VirtualClock* const virtualClock_;  // the clock when it is ours, else null
  MachineConfig config_;
  std::vector<FrameSink*> frameSinks_;
  std::vector<TextSink*> textSinks_;
  void SetLastRetrace(uint64_t k) {
    lastRetrace_ = k;
    nextRetraceTick_ = (k + 1) * kTicksPerRetrace;
    retraceEndTick_ = k * kTicksPerRetrace + kRetraceLength;
  }
  uint64_t lastRetrace_ = 0;      // the last retrace handed to the sinks
  uint64_t nextRetraceTick_ = 0;  // where the one after it begins
  uint64_t retraceEndTick_ = 0;   // where the last one's retrace bit ends
  bool retraceLatch_ = false;     // real clock: the next status read sees a retrace
  std::vector<Scheduled> schedule_;
  size_t nextScheduled_ = 0;
  std::mutex inputMutex_;
  std::condition_variable inputReady_;
  std::deque<Scheduled> posted_;
  std::vector<uint8_t> heap_;
  uint32_t heapUsed_ = 0;
  std::string stdout_;
};

// The retrace waits read the port some 14,000 times a frame. On our virtual
// clock a read that ends before the next retrace begins hands nothing to the
// sinks, so it only moves the clock, and the bit it sees is whether the read
// began within the retrace last handed on: two comparisons with bounds kept
// beside lastRetrace_, where AdvanceTo would divide and call.
inline int Machine::ReadRetraceQuickly() {
  if (virtualClock_ != nullptr) {
    uint64_t t = virtualClock_->Now();
    uint64_t after = t + kPortReadTicks;
    if (after < nextRetraceTick_) {
      virtualClock_->SleepUntil(after);
      return t < retraceEndTick_;
    }
  }
  return -1;
}

template <typename F>
int Machine::RunWith(F body) {
  Reset();
  int code = 0;
  try {
    body();
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  return Finish(code);
}

}  // namespace yex

#endif
