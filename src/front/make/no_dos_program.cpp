// A build without a 16-bit compiler: no DOS program to fill.
#include "front/make/detail/dos_program.h"

const uint8_t BuiltDosProgram[1] = {0};
const size_t BuiltDosProgramSize = 0;
