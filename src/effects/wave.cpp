#include "effects/wave.h"

#include "runtime/realmath.h"
#include "vga/buffers.h"
#include "vga/lines.h"

int16_t WavePhase = 0;
int16_t PreviousHalf = 0;

int16_t WaveSum(int16_t phase, int16_t y) {
  double s1 = 30.0 * RealSin((double)phase / 40.0);
  double s2 = 25.0 * RealSin((double)y / 30.0);
  double s3 = 20.0 * RealSin((double)phase / 20.0);
  return RoundReal((s3 + s2) + s1);
}

int16_t WaveOffset(int16_t sum) { return RoundReal((double)sum / 0.7); }

void WaveFrame() {
  CopyScreen(Offscreen3, Offscreen1);
  for (int16_t y = 0; y < 200; ++y) {
    WavePhase = (int16_t)(WavePhase + 1);
    int16_t s = WaveSum(WavePhase, y);
    int16_t a = WaveOffset(s);
    int16_t h = (int16_t)(s / 2);   // truncated toward zero: -7 gives -3
    int16_t h2 = (int16_t)(h / 2);
    DrawLine((int16_t)(PreviousHalf + 160), (int16_t)(y - 1), (int16_t)(a + 160), y, WaveColor1, Offscreen1);
    DrawLine((int16_t)(a + 160), y, (int16_t)(h + 160), y, WaveColor2, Offscreen1);
    DrawLine((int16_t)(a + 160), y, (int16_t)(a + 160 + h2), y, WaveColor3, Offscreen1);
    PreviousHalf = h;
  }
  ShowOffscreen1();
  WavePhase = (int16_t)(WavePhase - 196);
}
