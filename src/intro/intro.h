// The intro's main sequence: picture in from white, one of two effects until
// a key, fade to black, the information screen, exit.
#ifndef YEX_INTRO_INTRO_H
#define YEX_INTRO_INTRO_H

#include <stdint.h>

extern bool TrailChosen;
extern bool WaveChosen;

// Choices a host may make in place of the random ones; each defaults to the
// original behaviour. ForcedEffect: 0 draw, 1 trail, 2 wave. ForcedBlue: the
// wave's blue base level, or -1 to draw it. PaceWaveFrames: wait for the next
// retrace after each wave frame, so that one frame is drawn per frame shown.
extern uint8_t ForcedEffect;
extern int16_t ForcedBlue;
extern bool PaceWaveFrames;

void RunIntro();

// The stages of RunIntro, in order, for hosts that run part of it.
void IntroStart();    // draw, graphics mode, buffers, picture, white table
void TrailSetUp();    // gradient, fade in
void TrailClose();    // white, picture back, fade in, one second
void WaveSetUp();     // fade in, background, blues
void WaveFrameStep(); // one frame, paced when asked
void IntroEnd();      // fade out, information screen, key, exit

#endif
