// Real arithmetic for the effects: sine, cosine, rounding, truncation.
// The only maths the logic uses, kept here so that the freestanding DOS build
// can supply the x87 forms and every other build the C library's.
#ifndef YEX_RUNTIME_REALMATH_H
#define YEX_RUNTIME_REALMATH_H

#include <stdint.h>

#if defined(YEX_FREESTANDING)
inline double RealSin(double v) {
  double r;
  __asm__("fsin" : "=t"(r) : "0"(v));
  return r;
}
inline double RealCos(double v) {
  double r;
  __asm__("fcos" : "=t"(r) : "0"(v));
  return r;
}
#else
#include <math.h>
inline double RealSin(double v) { return sin(v); }
inline double RealCos(double v) { return cos(v); }
#endif

// Truncation toward zero (a cast truncates; no rounding mode is involved).
inline int32_t TruncReal(double v) { return (int32_t)v; }

// Nearest integer, halves away from zero. v - t is exact for every value the
// program rounds, so the comparison with 0.5 decides ties exactly.
#if defined(YEX_FREESTANDING)
inline int16_t RoundReal(double v) {
  int32_t t = (int32_t)v;
  double f = v - (double)t;
  if (f >= 0.5) t += 1;
  else if (f <= -0.5) t -= 1;
  return (int16_t)t;
}
#else
// Elsewhere the two comparisons are added in rather than branched on: which
// way a sine's fraction falls cannot be foretold, and a branch guessed wrong
// costs more than both.
inline int16_t RoundReal(double v) {
  int32_t t = (int32_t)v;
  double f = v - (double)t;
  return (int16_t)(t + (int32_t)(f >= 0.5) - (int32_t)(f <= -0.5));
}
#endif

#endif
