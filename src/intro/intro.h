// The intro's main sequence: picture in from white, one of the effects
// (effects/effects.h) until a key, fade to black, the information screen,
// exit.
#ifndef YEX_INTRO_INTRO_H
#define YEX_INTRO_INTRO_H

#include <stdint.h>

#include "effects/effects.h"

// What the draw chose: the effect's place in Effects, and the original's two
// flags, as they were (neither for an effect the original did not have).
extern int8_t ChosenEffect;
extern bool TrailChosen;
extern bool WaveChosen;

// Choices a host may make in place of the random ones; each defaults to the
// original behaviour. ForcedEffect: a place in Effects, or -1 to draw one.
// ForcedBlue: the
// wave's blue base level, or -1 to draw it. PaceWaveFrames: wait for the next
// retrace after each wave frame, so that one frame is drawn per frame shown.
extern int8_t ForcedEffect;
extern int16_t ForcedBlue;
extern bool PaceWaveFrames;

void RunIntro();

// The stages of RunIntro, in order, for hosts that run part of it.
void IntroStart();     // draw, graphics mode, buffers, picture, white table
void TrailSetUp();     // gradient, fade in
void TrailClose();     // white, picture back, fade in, one second
void WaveSetUp();      // fade in, background, blues
void WaveFrameStep();  // one frame, paced when asked
void IntroEnd();       // fade out, information screen, key, exit

#endif
