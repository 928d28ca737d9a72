// The real PC under DOS: the call gate to the BIOS and DOS, port and
// memory helpers, and the start-up state the platform layer keeps.
#ifndef YEX_DOS_DETAIL_DOS_H
#define YEX_DOS_DETAIL_DOS_H

#include <stdint.h>

struct IntRegs {
  uint32_t eax, ebx, ecx, edx, esi, edi;
  uint16_t ds, es, flags;
};
const uint16_t CarryFlag = 0x0001;
const uint16_t ZeroFlag = 0x0040;

extern "C" {
void RealInt(uint32_t number, IntRegs* regs);
int EnterFlatLimits();
void BreakHandler();
void CtrlCHandler();
}

// The segment of the PSP, which is also CS, DS, ES and SS.
extern uint16_t ProgramSegment;

// A register set with DS and ES our own.
IntRegs NewRegs();

// A plain pointer to the linear address seg:off; valid for any address
// above the start of the program (the flat limits make offsets past 64 KB
// reach it).
inline uint8_t* FlatPointer(uint16_t segment, uint16_t offset) {
  return (uint8_t*)(((uint32_t)segment << 4) + offset - ((uint32_t)ProgramSegment << 4));
}

// The linear address of a plain pointer, as seg:off with the offset 0..15.
inline uint32_t LinearAddress(const void* p) { return (uint32_t)p + ((uint32_t)ProgramSegment << 4); }

// The BIOS data area (segment 40h), read through FS so that no pointer
// below the program is formed.
uint8_t BiosByte(uint16_t offset);
uint16_t BiosWord(uint16_t offset);
uint32_t BiosDword(uint16_t offset);

// Start-up work of the platform layer: vectors, memory, delay calibration.
void PlatformStart();
// A keystroke put into the BIOS buffer as if typed (int 16h function 05h).
void StuffKey(uint16_t key);

// For the test build: delays can be switched off (frames do not depend on
// them), and TestBeforeExit (test_dos.cpp) runs just before the exit.
extern bool DelaysEnabled;
void TestBeforeExit();

#endif
