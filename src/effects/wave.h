// The wave-lines: a band of three blue lines a row undulates behind the
// picture, composed off screen and shown in one copy.
#ifndef YEX_EFFECTS_WAVE_H
#define YEX_EFFECTS_WAVE_H

#include <stdint.h>

extern int16_t WavePhase;
extern int16_t PreviousHalf;

const uint8_t WaveColor1 = 30;
const uint8_t WaveColor2 = 31;
const uint8_t WaveColor3 = 32;

void WaveFrame();

// The state a run has just before frame n (n > 1): a frame depends only on
// the phase it starts from (four more each frame) and the half-offset the
// frame before left, so one frame drawn from the phase before gives it.
void WaveSkipTo(uint32_t n);

// S of one row, and from it A and H, as WaveFrame computes them.
int16_t WaveSum(int16_t phase, int16_t y);
int16_t WaveOffset(int16_t sum);

#endif
