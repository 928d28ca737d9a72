#include "effects/wave.h"

#include "runtime/realmath.h"
#include "vga/buffers.h"
#include "vga/lines.h"

int16_t WavePhase = 0;
int16_t PreviousHalf = 0;

// The three terms of a row's sum.
static inline double PhaseTerm1(int16_t phase) { return 30.0 * RealSin((double)phase / 40.0); }
static inline double RowTerm(int16_t y) { return 25.0 * RealSin((double)y / 30.0); }
static inline double PhaseTerm3(int16_t phase) { return 20.0 * RealSin((double)phase / 20.0); }

#if defined(YEX_FREESTANDING)

// On the PC a sine is one x87 instruction: cheaper than looking it up.
static inline double KeptPhaseTerm1(int16_t phase) { return PhaseTerm1(phase); }
static inline double KeptPhaseTerm3(int16_t phase) { return PhaseTerm3(phase); }
static inline double KeptRowTerm(int16_t y) { return RowTerm(y); }

#else

// Elsewhere a sine is a library call, and nearly every one was taken before:
// the rows' terms never change, and 196 of a frame's 200 phases are the
// previous frame's. Each term is kept as it was first computed, so every sum
// is exactly the one computed afresh. A phase's slot is its low byte: a
// frame's 200 consecutive phases never share one.
static const uint16_t PhaseSlots = 256;
static bool PhaseKept[PhaseSlots];
static int16_t SlotPhase[PhaseSlots];
static double SlotTerm1[PhaseSlots], SlotTerm3[PhaseSlots];
static bool RowKept[ScreenHeight];
static double RowTerms[ScreenHeight];

static inline uint16_t PhaseSlot(int16_t phase) {
  uint16_t slot = (uint16_t)((uint16_t)phase % PhaseSlots);
  if (!PhaseKept[slot] || SlotPhase[slot] != phase) {
    SlotTerm1[slot] = PhaseTerm1(phase);
    SlotTerm3[slot] = PhaseTerm3(phase);
    SlotPhase[slot] = phase;
    PhaseKept[slot] = true;
  }
  return slot;
}

static inline double KeptPhaseTerm1(int16_t phase) { return SlotTerm1[PhaseSlot(phase)]; }
static inline double KeptPhaseTerm3(int16_t phase) { return SlotTerm3[PhaseSlot(phase)]; }

static inline double KeptRowTerm(int16_t y) {
  if (y < 0 || y >= (int16_t)ScreenHeight) return RowTerm(y);
  if (!RowKept[y]) {
    RowTerms[y] = RowTerm(y);
    RowKept[y] = true;
  }
  return RowTerms[y];
}

#endif

int16_t WaveSum(int16_t phase, int16_t y) {
  double s1 = KeptPhaseTerm1(phase);
  double s2 = KeptRowTerm(y);
  double s3 = KeptPhaseTerm3(phase);
  return RoundReal((s3 + s2) + s1);
}

int16_t WaveOffset(int16_t sum) { return RoundReal((double)sum / 0.7); }

void WaveFrame() {
  CopyScreen(Offscreen3, Offscreen1);
  for (int16_t y = 0; y < 200; ++y) {
    WavePhase = (int16_t)(WavePhase + 1);
    int16_t s = WaveSum(WavePhase, y);
    int16_t a = WaveOffset(s);
    int16_t h = (int16_t)(s / 2);  // truncated toward zero: -7 gives -3
    int16_t h2 = (int16_t)(h / 2);
    DrawLine((int16_t)(PreviousHalf + 160), (int16_t)(y - 1), (int16_t)(a + 160), y, WaveColor1, Offscreen1);
    DrawLine((int16_t)(a + 160), y, (int16_t)(h + 160), y, WaveColor2, Offscreen1);
    DrawLine((int16_t)(a + 160), y, (int16_t)(a + 160 + h2), y, WaveColor3, Offscreen1);
    PreviousHalf = h;
  }
  ShowOffscreen1();
  WavePhase = (int16_t)(WavePhase - 196);
}

void WaveSkipTo(uint32_t n) {
  WavePhase = (int16_t)(4 * (n - 2));
  WaveFrame();
}
