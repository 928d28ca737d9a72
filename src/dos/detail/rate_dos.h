// The test build's rate command (rate_dos.cpp).
#ifndef YEX_DOS_DETAIL_RATE_DOS_H
#define YEX_DOS_DETAIL_RATE_DOS_H

#include <stdint.h>

// Starts the intro with the effect fixed (its place in Effects), then runs
// paced frames of it as RunIntro does and unpaced frames back to back (each
// pass from the effect's set-up, from frame first where the effect can skip
// there; a pass of no frames is left out), and returns the report: lines of
// text ending in CR LF.
const char* RateReport(int8_t effect, uint32_t paced, uint32_t unpaced, uint32_t first, uint16_t* length);

#endif
