#include "effects/effects.h"

#include "effects/trail.h"
#include "effects/wave.h"
#include "intro/intro.h"

// Wave-lines first and trail second: the original's draw picks them by
// place. A new effect goes after them, with its own files in this folder.
const IntroEffect Effects[] = {
    {"wave", WaveSetUp, WaveFrameStep, 0, WaveSkipTo, true},
    {"trail", TrailSetUp, TrailFrame, TrailClose, 0, false},
};

const uint8_t EffectCount = (uint8_t)(sizeof Effects / sizeof Effects[0]);
const uint8_t DrawnEffects = 2;

int8_t FindEffect(const char* name) {
  for (uint8_t i = 0; i < EffectCount; ++i) {
    const char* a = Effects[i].name;
    const char* b = name;
    while (*a != '\0' && *a == *b) {
      ++a;
      ++b;
    }
    if (*a == *b) return (int8_t)i;
  }
  return -1;
}
