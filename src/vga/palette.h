// The colour table: single entries, all white, two snapshots, fades of 64
// steps paced by the vertical retrace, and display blanking.
#ifndef YEX_VGA_PALETTE_H
#define YEX_VGA_PALETTE_H

#include <stdint.h>

// 256 entries of red, green, blue, 6-bit levels; entry i at bytes 3i..3i+2.
typedef uint8_t PaletteSnapshot[768];

extern PaletteSnapshot SavedPalette1;
extern PaletteSnapshot SavedPalette2;

void SetColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void GetColor(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue);
void SetAllWhite();
void WaitVerticalRetrace();
void SavePalette1();
void SavePalette2();
void FadeToBlack(uint16_t ms);
void FadeToSaved1(uint16_t ms);
void FadeToSaved2(uint16_t ms);
// One step of a fade: every entry read back, each level moved one toward
// target (black when target is null), written again. No wait.
void FadeStep(const uint8_t* target);
void BlankDisplay();
void UnblankDisplay();

// The VGA's ports, as the palette routines use them.
const uint16_t SequencerIndexPort = 0x3C4;
const uint16_t SequencerDataPort = 0x3C5;
const uint16_t DacReadIndexPort = 0x3C7;
const uint16_t DacWriteIndexPort = 0x3C8;
const uint16_t DacDataPort = 0x3C9;
const uint16_t InputStatusPort = 0x3DA;
const uint8_t RetraceBit = 0x08;
const uint8_t ScreenOffBit = 0x20;

#endif
