// The test build's rate command: how fast the effects run on this PC (or in
// this emulator), as the intro runs them and back to back, timed by the
// timer chip, with the real-time clock beside it to tell whether an
// emulator keeps up with the wall clock.
#include "dos/detail/rate_dos.h"

#include "dos/detail/dos.h"
#include "effects/effects.h"
#include "intro/intro.h"
#include "runtime/platform.h"
#include "runtime/runtime.h"
#include "vga/palette.h"

namespace {

// --- The fine clock ---------------------------------------------------------
// Timer channel 0 counts 1,193,182 Hz down from 65,536 between two BIOS
// ticks. The BIOS leaves it in mode 3, where the count falls twice a tick;
// mode 2 has the same period (the BIOS clock keeps its rate) and a count
// that falls once, so tick and count together give the time to under a
// microsecond. In an emulator this is emulated time.
const double ClockHz = 1193181.667;
// Mode 13h: 25.175 MHz pixel clock, 800 x 449 pixels a frame.
const double RetraceHz = 25175000.0 / 359200.0;
const uint32_t TicksADay = 0x1800B0;

uint32_t ClockStartTick = 0;

void SetTimerMode(uint8_t mode) {
  DisableInterrupts();
  PortOut(0x43, (uint8_t)(0x30 | (mode << 1)));  // channel 0, low then high byte
  PortOut(0x40, 0);                              // 0 stands for 65,536
  PortOut(0x40, 0);
  EnableInterrupts();
}

struct Reading {
  uint32_t tick;
  uint16_t into;  // counts since that tick
  bool certain;
};

// The tick and the count together. A tick whose interrupt is still pending
// (the count has just wrapped) is counted as if taken. Just after a wrap
// with no interrupt pending the reading is in doubt: an emulator may show
// the wrapped count a little before it raises the interrupt.
Reading ReadClock() {
  DisableInterrupts();
  PortOut(0x43, 0x00);  // latch channel 0
  uint16_t count = PortIn(0x40);
  count = (uint16_t)(count | (PortIn(0x40) << 8));
  Reading r = {BiosDword(0x6C), (uint16_t)(0 - count), true};
  PortOut(0x20, 0x0A);  // the interrupt controller's request register next
  bool pending = (PortIn(0x20) & 1) != 0;
  EnableInterrupts();
  if (pending && r.into < 0x8000) ++r.tick;
  r.certain = pending || r.into >= 0x100;
  return r;
}

// Clock counts since StartClock. A reading in doubt is taken again once
// the tick is past doubt (at most 0x100 counts, 215 us, later), less the
// counts waited.
uint32_t ClockNow() {
  Reading r = ReadClock();
  uint16_t waited = 0;
  if (!r.certain) {
    uint16_t first = r.into;
    do {
      r = ReadClock();
    } while (!r.certain);
    waited = (uint16_t)(r.into - first);
  }
  uint32_t ticks = r.tick - ClockStartTick;
  if (r.tick < ClockStartTick) ticks += TicksADay;  // midnight
  return (ticks << 16) + r.into - waited;
}

void StartClock() {
  SetTimerMode(2);
  ClockStartTick = BiosDword(0x6C);
}

void StopClock() { SetTimerMode(3); }

double Seconds(uint32_t counts) { return (double)counts / ClockHz; }

// --- The wall clock ---------------------------------------------------------
// The real-time clock's seconds (DOSBox answers with the host's own time).
// 0xFF while the clock updates itself.
uint8_t WallSecond() {
  PortOut(0x70, 0x0A);
  if ((PortIn(0x71) & 0x80) != 0) return 0xFF;
  PortOut(0x70, 0x00);
  uint8_t bcd = PortIn(0x71);
  return (uint8_t)((bcd >> 4) * 10 + (bcd & 15));
}

// Wall seconds counted from the first change of the second seen to the
// last, and the clock counts between those two moments.
struct WallWatch {
  uint8_t second = 0xFF;
  bool started = false;
  uint32_t first = 0, last = 0;
  uint16_t wallSeconds = 0;

  void Look(uint32_t now) {
    uint8_t s = WallSecond();
    if (s == 0xFF || s == second) return;
    if (second != 0xFF) {
      if (started) {
        wallSeconds = (uint16_t)(wallSeconds + (s + 60 - second) % 60);
      } else {
        first = now;
        started = true;
      }
      last = now;
    }
    second = s;
  }
};

// --- The report -------------------------------------------------------------
struct Text {
  char data[1024];
  uint16_t length = 0;

  void Add(const char* s) {
    while (*s != '\0' && length < sizeof data) data[length++] = *s++;
  }
  void AddUnsigned(uint32_t v) {
    char digits[10];
    uint8_t n = 0;
    do {
      digits[n++] = (char)('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0 && length < sizeof data) data[length++] = digits[--n];
  }
  // v >= 0, rounded to the given number of decimals.
  void AddFixed(double v, uint8_t decimals) {
    uint32_t scale = 1;
    for (uint8_t i = 0; i < decimals; ++i) scale *= 10;
    uint32_t scaled = (uint32_t)(v * scale + 0.5);
    AddUnsigned(scaled / scale);
    if (decimals == 0) return;
    Add(".");
    uint32_t fraction = scaled % scale;
    for (uint32_t d = scale / 10; d > 0; d /= 10) {
      char c[2] = {(char)('0' + fraction / d % 10), '\0'};
      Add(c);
    }
  }
};

// --- The passes -------------------------------------------------------------
struct Pass {
  uint32_t frames = 0;
  uint32_t total = 0;    // clock counts for all frames
  uint32_t longest = 0;  // clock counts of the slowest frame
  uint32_t longestFrame = 0;
  uint32_t biosTicks = 0;  // over the paced pass, for a check of the timer
  WallWatch wall;

  void Count(uint32_t counts) {
    ++frames;
    total += counts;
    if (counts > longest) {
      longest = counts;
      longestFrame = frames;
    }
  }
};

uint32_t FirstFrame = 1;

// The effect's set-up, then, where the effect can skip, on to just before
// FirstFrame.
void SetUp(const IntroEffect& effect) {
  effect.setUp();
  if (FirstFrame > 1 && effect.skipTo != 0) effect.skipTo(FirstFrame);
}

// As RunIntro runs them: the trail with its waits, the wave-lines one a
// retrace. Each frame counts from the end of the one before.
Pass RunPaced(const IntroEffect& effect, uint32_t frames) {
  DelaysEnabled = true;
  PaceWaveFrames = true;
  SetUp(effect);
  Pass pass;
  if (effect.oneARetrace) WaitVerticalRetrace();
  uint32_t before = ClockNow();
  uint32_t firstTick = BiosDword(0x6C);
  for (uint32_t n = 0; n < frames; ++n) {
    effect.frame();
    uint32_t now = ClockNow();
    pass.Count(now - before);
    pass.wall.Look(now);
    before = now;
  }
  pass.biosTicks = BiosDword(0x6C) - firstTick;
  return pass;
}

// The clock's own cost, taken off each back-to-back frame.
uint32_t ClockCost() {
  uint32_t cost = 0xFFFFFFFF;
  for (uint8_t i = 0; i < 8; ++i) {
    uint32_t a = ClockNow();
    uint32_t b = ClockNow();
    if (b - a < cost) cost = b - a;
  }
  return cost;
}

// Back to back: no waits, no retrace; each frame timed alone.
Pass RunUnpaced(const IntroEffect& effect, uint32_t frames) {
  DelaysEnabled = true;
  PaceWaveFrames = true;
  SetUp(effect);
  DelaysEnabled = false;
  PaceWaveFrames = false;
  uint32_t cost = ClockCost();
  Pass pass;
  for (uint32_t n = 0; n < frames; ++n) {
    uint32_t before = ClockNow();
    effect.frame();
    uint32_t after = ClockNow();
    uint32_t counts = after - before;
    pass.Count(counts > cost ? counts - cost : 0);
    pass.wall.Look(after);
  }
  DelaysEnabled = true;
  PaceWaveFrames = true;
  return pass;
}

void Describe(Text& t, const char* name, const Pass& p, bool paced, bool retraces) {
  double seconds = Seconds(p.total);
  t.Add(name);
  t.Add(": ");
  t.AddUnsigned(p.frames);
  t.Add(" frames in ");
  t.AddFixed(seconds, 4);
  t.Add(" s, ");
  t.AddFixed(seconds > 0 ? p.frames / seconds : 0, 3);
  t.Add(" a second; longest ");
  t.AddFixed(Seconds(p.longest) * 1000, 3);
  t.Add(" ms (frame ");
  t.AddUnsigned(p.longestFrame);
  t.Add(")");
  if (retraces) {
    // Retraces that went by without a frame of their own.
    int32_t shown = (int32_t)(seconds * RetraceHz + 0.5);
    t.Add("; retraces missed ");
    t.AddUnsigned(shown > (int32_t)p.frames ? (uint32_t)(shown - (int32_t)p.frames) : 0);
  }
  if (paced) {
    t.Add("; ");
    t.AddUnsigned(p.biosTicks);
    t.Add(" BIOS ticks");
  }
  t.Add("\r\n");
}

void DescribeWall(Text& t, const char* name, const WallWatch& w) {
  t.Add(name);
  t.Add(" wall: ");
  if (w.wallSeconds == 0) {
    t.Add("too short to tell\r\n");
    return;
  }
  double emulated = Seconds(w.last - w.first);
  t.AddUnsigned(w.wallSeconds);
  t.Add(" s by the real-time clock against ");
  t.AddFixed(emulated, 3);
  t.Add(" s by the timer: ");
  t.AddFixed(emulated / w.wallSeconds, 3);
  t.Add(" timer s a wall s\r\n");
}

}  // namespace

const char* RateReport(int8_t effect, uint32_t pacedFrames, uint32_t unpacedFrames, uint32_t first, uint16_t* length) {
  ForcedEffect = effect;
  const IntroEffect& e = Effects[effect];
  FirstFrame = first > 1 ? first : 1;
  RuntimeStartUp();
  IntroStart();
  StartClock();
  Pass paced, unpaced;
  if (pacedFrames > 0) paced = RunPaced(e, pacedFrames);
  if (unpacedFrames > 0) unpaced = RunUnpaced(e, unpacedFrames);
  StopClock();
  static Text t;
  t.length = 0;
  t.Add(e.name);
  t.Add("\r\n");
  if (pacedFrames > 0) {
    Describe(t, "paced", paced, true, e.oneARetrace);
    DescribeWall(t, "paced", paced.wall);
  }
  if (unpacedFrames > 0) {
    Describe(t, "unpaced", unpaced, false, false);
    DescribeWall(t, "unpaced", unpaced.wall);
  }
  *length = t.length;
  return t.data;
}
