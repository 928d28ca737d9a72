#include "effects/trail.h"

#include "runtime/realmath.h"
#include "runtime/runtime.h"
#include "vga/buffers.h"
#include "vga/palette.h"

int16_t ModulationAngle = 0;
int16_t PathAngle = 0;
int16_t AmplitudeShift = 0;
int16_t BlockX = 0;
int16_t BlockY = 0;

// Black up to blue, blue up to white, white down to blue, blue down to black:
// neighbouring ramps meet on equal colours, so 255 wrapping to 0 is unseen.
void LoadGradientPalette() {
  ModulationAngle = 0;
  PathAngle = 0;
  for (uint16_t i = 0; i < 64; ++i) SetColor((uint8_t)i, 0, 0, (uint8_t)i);
  for (uint16_t i = 0; i < 64; ++i) SetColor((uint8_t)(64 + i), (uint8_t)i, (uint8_t)i, 63);
  for (uint16_t i = 0; i < 64; ++i) SetColor((uint8_t)(128 + i), (uint8_t)(63 - i), (uint8_t)(63 - i), 63);
  for (uint16_t i = 0; i < 64; ++i) SetColor((uint8_t)(192 + i), 0, 0, (uint8_t)(63 - i));
}

void AdvanceTrailPath() {
  ModulationAngle = (int16_t)(ModulationAngle + 2);
  PathAngle = (int16_t)(PathAngle + 4);
  if (PathAngle > 29999) PathAngle = 0;
  if (ModulationAngle > 29999) ModulationAngle = 0;
  AmplitudeShift = RoundReal(3.0 * RealSin((double)ModulationAngle / 175.0));
  BlockX = RoundReal(RealSin((double)PathAngle / 35.0) * (double)(140 - AmplitudeShift) + 148.0);
  BlockY = RoundReal(RealCos((double)PathAngle / 46.0) * (double)(89 + AmplitudeShift) + 88.0);
}

// The increments of a frame commute, so the block is stepped a screen row at
// a time: each of its 24 rows gains 1 in its 28 bytes and 1 more in the four
// that two tiles cover (12..15), a machine word of bytes at once. Addresses
// are taken modulo 65,536 as PixelAddress takes them; an address past the
// frame, which only rows above and below the screen give, is dropped.
typedef unsigned long RowWord;
static const uint16_t BlockWidth = 28;
static const uint8_t RowAddends[BlockWidth] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                               2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The bytes of d (each below 128) added to those of w, modulo 256 in each.
template <typename Word>
static inline void AddBytes(uint8_t* bytes, const uint8_t* addends) {
  const Word highs = (Word)~(Word)0 / 255 * 0x80;  // 80h in every byte
  Word w, d;
  __builtin_memcpy(&w, bytes, sizeof w);
  __builtin_memcpy(&d, addends, sizeof d);
  w = ((w & ~highs) + d) ^ (w & highs);
  __builtin_memcpy(bytes, &w, sizeof w);
}

static void IncrementBlockRow(uint8_t* frame, uint16_t address) {
  if (address <= ScreenBytes - BlockWidth) {
    uint8_t* row = frame + address;
    uint16_t i = 0;
    for (; i + sizeof(RowWord) <= BlockWidth; i = (uint16_t)(i + sizeof(RowWord))) {
      AddBytes<RowWord>(row + i, RowAddends + i);
    }
    for (; i + 4 <= BlockWidth; i = (uint16_t)(i + 4)) AddBytes<uint32_t>(row + i, RowAddends + i);  // 28 = 7 x 4
    return;
  }
  for (uint16_t i = 0; i < BlockWidth; ++i) {
    uint16_t a = (uint16_t)(address + i);
    if (a < ScreenBytes) frame[a] = (uint8_t)(frame[a] + RowAddends[i]);
  }
}

void IncrementTrailBlock() {
  uint8_t* frame = DisplayMemory;
  int16_t x = BlockX, y = BlockY;
  for (int16_t r = 0; r < 24; ++r) IncrementBlockRow(frame, PixelAddress(x, (int16_t)(y + r)));
}

void TrailFrame() {
  AdvanceTrailPath();
  DelayMs(2);
  IncrementTrailBlock();
}
