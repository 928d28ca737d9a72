/*
 * Drives the adapter, keyboard and text models for one run of the intro and passes what they show
 * to the host's sinks. Reset makes this machine the current one and loads its config into the
 * intro's globals. Delays and slow port reads then move time through AdvanceTo, which stops at
 * each retrace to call the frame sinks. Input from the schedule, a signal or other threads is held
 * until PollInput moves it into the keyboard model on the intro's thread.
 */
#include "pc/machine.h"

#include <algorithm>
#include <cstdio>

#include "intro/infoscreen.h"
#include "intro/intro.h"
#include "pc/adapter.h"
#include "pc/detail/keyboard.h"
#include "pc/textscreen.h"
#include "picture/picture.h"
#include "runtime/runtime.h"

namespace yex {

namespace {

std::atomic<bool> g_signalBreak{false};

}  // namespace

// The cast reads clock_, not the moved-from parameter, so clock_ must stay declared before
// virtualClock_.
Machine::Machine(std::unique_ptr<Clock> clock, MachineConfig config)
    : clock_(std::move(clock)), virtualClock_(dynamic_cast<VirtualClock*>(clock_.get())), config_(config) {}

Machine::~Machine() {
  if (current_ == this) current_ = nullptr;
}

void Machine::NoMachine() { throw std::logic_error("the intro ran without a machine"); }

// Leaves schedule_ and posted_ alone, so keys given before the run still arrive; nextScheduled_
// goes back to the first.
void Machine::Reset() {
  if (current_ != nullptr && current_ != this) throw std::logic_error("two machines at once");
  current_ = this;
  ForcedEffect = config_.effect;
  ForcedBlue = config_.blue;
  PaceWaveFrames = config_.pacedWave;
  bool screenLayout = config_.picture != nullptr && config_.pictureScreenLayout;
  PictureData = config_.picture != nullptr && !screenLayout ? config_.picture : IntroPicture;
  ScreenPictureData = screenLayout ? config_.picture : nullptr;
  InfoScreenData = config_.infoScreen;
  model::ResetAdapter();
  model::ResetKeyboard();
  model::ResetTextScreen(config_.textColumns, config_.textRows);
  heap_.assign(config_.heapBytes, 0);
  heapUsed_ = 0;
  // Counts retraces before the run as already seen, so the sinks get no backlog.
  SetLastRetrace(clock_->Now() / kTicksPerRetrace);
  retraceLatch_ = false;
  nextScheduled_ = 0;
  g_signalBreak = false;
  stdout_.clear();
}

int Machine::Run() {
  return RunWith([] {
    RuntimeStartUp();
    RunIntro();
  });
}

// Reached after a normal return or a ProgramExit; other exceptions, such as StalledRun, pass it by
// and the sinks get no OnExit.
int Machine::Finish(int code) {
  for (TextSink* s : textSinks_) s->OnExit(code);
  return code;
}

FrameView Machine::Frame() const {
  return FrameView{model::TheAdapter.frame, model::TheAdapter.palette, model::AdapterBlanked()};
}

// Virtual clocks hand every retrace to the sinks; real ones only the latest,
// since a presenter shows the newest frame and a missed one is gone anyway.
void Machine::EmitRetraces() {
  uint64_t k = clock_->Now() / kTicksPerRetrace;
  if (k <= lastRetrace_) return;
  if (!model::TheAdapter.graphics) {
    // Text-mode retraces are counted but not sent, or they would all arrive at once when graphics
    // begins.
    SetLastRetrace(k);
    return;
  }
  FrameView view = Frame();
  uint64_t first = clock_->IsVirtual() ? lastRetrace_ + 1 : k;
  for (uint64_t i = first; i <= k; ++i) {
    for (FrameSink* s : frameSinks_) s->OnRetrace(i, view);
  }
  SetLastRetrace(k);
}

// Time passes retrace by retrace, so that each one is seen with the state
// the intro left before it.
void Machine::AdvanceTo(uint64_t tick) {
  EmitRetraces();
  for (;;) {
    uint64_t next = nextRetraceTick_;
    // A retrace that begins exactly at `tick` is still handed on.
    if (next > tick) break;
    clock_->SleepUntil(next);
    EmitRetraces();
  }
  clock_->SleepUntil(tick);
}

void Machine::Delay(uint16_t ms) { AdvanceTo(clock_->Now() + uint64_t(ms) * kTicksPerMs); }

bool Machine::ReadRetraceSlowly() {
  if (clock_->IsVirtual()) {
    uint64_t t = clock_->Now();
    // Taken before time moves, as in ReadRetraceQuickly: tick 359,200 gives true, tick 360,800
    // false.
    bool bit = t % kTicksPerRetrace < kRetraceLength;
    AdvanceTo(t + kPortReadTicks);
    return bit;
  }
  // On the real clock a status read that finds no retrace sleeps until the
  // next one begins, and the read after it sees that retrace: the waits end
  // where they would, without spinning a core.
  EmitRetraces();
  if (retraceLatch_) {
    // Good for one read, so a loop waiting for the bit to clear also ends.
    retraceLatch_ = false;
    return true;
  }
  AdvanceTo((clock_->Now() / kTicksPerRetrace + 1) * kTicksPerRetrace);
  retraceLatch_ = true;
  return false;
}

// When the buffer is full the keystroke is dropped, but BreakPending is still set.
void Machine::Deliver(bool isBreak, uint16_t keystroke) {
  if (isBreak) {
    BreakPending = true;
    model::KeyboardPush(model::CtrlBreakKeystroke);
  } else {
    model::KeyboardPush(keystroke);
  }
}

void Machine::Post(bool isBreak, uint16_t keystroke) {
  {
    std::lock_guard lock(inputMutex_);
    posted_.push_back({0, isBreak, keystroke});
  }
  inputReady_.notify_all();
}

void Machine::PostKey(uint16_t keystroke) { Post(false, keystroke); }
void Machine::PostBreak() { Post(true, 0); }

// Only sets an atomic flag, since locking or notifying is not allowed in a signal handler. Several
// signals before a poll count as one break.
void Machine::PostBreakFromSignal() { g_signalBreak = true; }

// Kept in time order; events at the same tick arrive as they were scheduled.
void Machine::Schedule(uint64_t tick, bool isBreak, uint16_t keystroke) {
  schedule_.push_back({tick, isBreak, keystroke});
  std::stable_sort(schedule_.begin(), schedule_.end(),
                   [](const Scheduled& a, const Scheduled& b) { return a.tick < b.tick; });
}

void Machine::ScheduleKey(uint64_t tick, uint16_t keystroke) { Schedule(tick, false, keystroke); }
void Machine::ScheduleBreak(uint64_t tick) { Schedule(tick, true, 0); }

void Machine::PollInput() {
  uint64_t now = clock_->Now();
  while (nextScheduled_ < schedule_.size() && schedule_[nextScheduled_].tick <= now) {
    const Scheduled& s = schedule_[nextScheduled_++];
    Deliver(s.isBreak, s.keystroke);
  }
  if (g_signalBreak.exchange(false)) Deliver(true, 0);
  std::deque<Scheduled> arrived;
  {
    std::lock_guard lock(inputMutex_);
    // Swapping keeps the lock short, so posting threads do not wait for the deliveries.
    arrived.swap(posted_);
  }
  for (const Scheduled& s : arrived) Deliver(s.isBreak, s.keystroke);
}

void Machine::WaitInput() {
  for (;;) {
    PollInput();
    if (model::KeyboardHasKey()) return;
    if (clock_->IsVirtual()) {
      if (nextScheduled_ >= schedule_.size()) {
        throw StalledRun("the run waits for a keystroke, and none is scheduled");
      }
      // PollInput has taken everything due, so this tick lies ahead and the loop moves on.
      AdvanceTo(schedule_[nextScheduled_].tick);
    } else {
      std::unique_lock lock(inputMutex_);
      // The time limit is for PostBreakFromSignal, which notifies nobody: its flag is seen within
      // about 20 ms. Posted keys end the wait at once.
      inputReady_.wait_for(lock, std::chrono::milliseconds(20), [this] { return !posted_.empty(); });
    }
  }
}

void* Machine::Allocate(uint16_t size) {
  // Added in 64 bits so that the sum cannot wrap. Blocks lie end to end, and only Reset takes them
  // back.
  if (uint64_t(heapUsed_) + size > config_.heapBytes) return nullptr;
  void* block = heap_.data() + heapUsed_;
  heapUsed_ += size;
  return block;
}

void Machine::TimeOfDay(uint8_t* h, uint8_t* m, uint8_t* s, uint8_t* c) {
  // Wraps at midnight, 8,640,000 hundredths. For example, 3,723,045 splits into 10 h, 20 m, 30 s
  // and 45 hundredths.
  uint64_t hundredths = (config_.timeOfDay + clock_->Now() * 100 / kTicksPerSecond) % 8'640'000;
  *c = uint8_t(hundredths % 100);
  *s = uint8_t(hundredths / 100 % 60);
  *m = uint8_t(hundredths / 6000 % 60);
  *h = uint8_t(hundredths / 360000);
}

void Machine::VideoModeSet(uint8_t mode, bool font8x8) {
  (void)font8x8;  // the host's text screen has the rows it has
  // Must come before the mode set, which clears the frame: retraces already due belong to the old
  // picture.
  EmitRetraces();
  bool wasGraphics = model::TheAdapter.graphics;
  model::AdapterSetMode(mode);
  bool graphics = model::TheAdapter.graphics;
  if (!graphics) {
    model::TextScreenSetMode(config_.textColumns, config_.textRows);
    for (TextSink* s : textSinks_) s->OnTextMode(config_.textColumns, config_.textRows);
  }
  // Frame sinks hear only of a change between text and graphics, while text sinks are told of
  // every text mode set.
  if (graphics != wasGraphics) {
    for (FrameSink* s : frameSinks_) s->OnModeChange(graphics);
  }
}

void Machine::Console(ConsoleOp op, uint8_t ch, uint8_t attribute) {
  for (TextSink* s : textSinks_) s->OnConsole(op, ch, attribute);
}

void Machine::Stdout(const char* text) {
  if (captureStdout) {
    stdout_ += text;
  } else {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
}

}  // namespace yex
