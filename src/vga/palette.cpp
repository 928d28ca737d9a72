#include "vga/palette.h"

#include "runtime/platform.h"
#include "runtime/runtime.h"

PaletteSnapshot SavedPalette1;
PaletteSnapshot SavedPalette2;

void SetColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  PortOut(DacWriteIndexPort, index);
  PortOut(DacDataPort, red);
  PortOut(DacDataPort, green);
  PortOut(DacDataPort, blue);
}

void GetColor(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue) {
  PortOut(DacReadIndexPort, index);
  *red = PortIn(DacDataPort);
  *green = PortIn(DacDataPort);
  *blue = PortIn(DacDataPort);
}

void SetAllWhite() {
  for (uint16_t i = 0; i < 256; ++i) SetColor((uint8_t)i, 63, 63, 63);
}

// A retrace already under way is let pass, so that the return is always at
// the start of a retrace.
void WaitVerticalRetrace() {
  while ((PortIn(InputStatusPort) & RetraceBit) != 0) {
  }
  while ((PortIn(InputStatusPort) & RetraceBit) == 0) {
  }
}

static void SavePalette(PaletteSnapshot snapshot) {
  for (uint16_t i = 0; i < 256; ++i) {
    GetColor((uint8_t)i, &snapshot[3 * i], &snapshot[3 * i + 1], &snapshot[3 * i + 2]);
  }
}

void SavePalette1() { SavePalette(SavedPalette1); }
void SavePalette2() { SavePalette(SavedPalette2); }

static uint8_t StepToward(uint8_t level, uint8_t target) {
  if (level > target) return (uint8_t)(level - 1);
  if (level < target) return (uint8_t)(level + 1);
  return level;
}

void FadeStep(const uint8_t* target) {
  for (uint16_t i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    GetColor((uint8_t)i, &rgb[0], &rgb[1], &rgb[2]);
    for (uint16_t c = 0; c < 3; ++c) {
      rgb[c] = StepToward(rgb[c], target != nullptr ? target[3 * i + c] : 0);
    }
    SetColor((uint8_t)i, rgb[0], rgb[1], rgb[2]);
  }
}

// One procedure for the three fades; a null target means black. Each step
// reads the levels back from the adapter, so a fade starts from whatever the
// table holds. 64 steps, though 63 always suffice.
static void Fade(const uint8_t* target, uint16_t ms) {
  for (uint16_t step = 0; step < 64; ++step) {
    WaitVerticalRetrace();
    DelayMs(ms);
    FadeStep(target);
  }
}

void FadeToBlack(uint16_t ms) { Fade(nullptr, ms); }
void FadeToSaved1(uint16_t ms) { Fade(SavedPalette1, ms); }
void FadeToSaved2(uint16_t ms) { Fade(SavedPalette2, ms); }

// The screen-off bit of the sequencer's clocking-mode register; the other
// bits are kept, and interrupts stay off between index and data write.
static void SetScreenOff(bool off) {
  DisableInterrupts();
  PortOut(SequencerIndexPort, 1);
  uint8_t value = PortIn(SequencerDataPort);
  value = off ? (uint8_t)(value | ScreenOffBit) : (uint8_t)(value & ~ScreenOffBit);
  PortOut(SequencerDataPort, value);
  EnableInterrupts();
}

void BlankDisplay() { SetScreenOff(true); }
void UnblankDisplay() { SetScreenOff(false); }
