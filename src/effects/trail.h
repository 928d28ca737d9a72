// The trail: a 28x24 block travels a looping path over the picture and adds
// one to every display byte under it, under a cyclic blue-white gradient.
#ifndef YEX_EFFECTS_TRAIL_H
#define YEX_EFFECTS_TRAIL_H

#include <stdint.h>

extern int16_t ModulationAngle;
extern int16_t PathAngle;
extern int16_t AmplitudeShift;
extern int16_t BlockX;
extern int16_t BlockY;

void LoadGradientPalette();
void TrailFrame();

// The position part of a frame (steps 1 to 5), for tests and tools.
void AdvanceTrailPath();
// The increments under the block where the path put it (the last step,
// after the wait), for benchmarks and tools.
void IncrementTrailBlock();
#if !defined(YEX_FREESTANDING)
// The same point by point, as the PC adds them, beside the faster way the
// other builds take: for the tests that compare the two.
void IncrementTrailBlockByPoints();
#endif

#endif
