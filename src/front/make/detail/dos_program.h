// What the DOS program's files are as this build made them: YEXINTRO.EXE
// with an empty art area, and the DOSBox settings shipped beside it. The
// program is empty when the build had no 16-bit compiler.
#ifndef YEX_FRONT_MAKE_DETAIL_DOS_PROGRAM_H
#define YEX_FRONT_MAKE_DETAIL_DOS_PROGRAM_H

#include <cstddef>
#include <cstdint>

extern const uint8_t BuiltDosProgram[];
extern const size_t BuiltDosProgramSize;
extern const uint8_t BuiltDosboxConf[];
extern const size_t BuiltDosboxConfSize;

#endif
