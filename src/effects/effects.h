// The effects, in one table: each by the name that the command line, the
// page and the test build give it, and the routines the intro runs it by.
// Everything else that names an effect reads it here; an effect is known
// elsewhere by its place in the table.
#ifndef YEX_EFFECTS_EFFECTS_H
#define YEX_EFFECTS_EFFECTS_H

#include <stdint.h>

struct IntroEffect {
  const char* name;  // lower case
  // From the picture shown in white to the first frame.
  void (*setUp)();
  // One frame as RunIntro runs it, again and again until a key; one that
  // waits for the retrace waits only while PaceWaveFrames is set.
  void (*frame)();
  // After the key, before the fade to black; 0 for nothing.
  void (*close)();
  // For the rate command: the state a run has just before frame n (n > 1),
  // reached without drawing the frames before; 0 where only they give it.
  void (*skipTo)(uint32_t n);
  // Frames that are one a retrace while PaceWaveFrames is set: the rate
  // command starts its paced pass on a retrace and counts those missed.
  bool oneARetrace;
};

extern const IntroEffect Effects[];
extern const uint8_t EffectCount;
// The draw picks among the first DrawnEffects: RandomBelow(20) modulo
// DrawnEffects is its place. The original's two, in its order: an even
// draw gave the wave-lines, an odd one the trail.
extern const uint8_t DrawnEffects;

// The place of the effect called `name` (as written in the table), or -1.
int8_t FindEffect(const char* name);

#endif
