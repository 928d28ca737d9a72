// The test build's rate command (rate_dos.cpp).
#ifndef YEX_DOS_RATE_DOS_H
#define YEX_DOS_RATE_DOS_H

#include <stdint.h>

// Starts the intro with the effect fixed, then runs FRAMES frames of it as
// RunIntro does and FRAMES more back to back (each pass from the effect's
// set-up), and returns the report: lines of text ending in CR LF.
const char* RateReport(bool trail, uint32_t frames, uint16_t* length);

#endif
