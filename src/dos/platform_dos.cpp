// platform.h on the real PC: video BIOS, VGA ports, display memory at A000h,
// the text screen at B800h (B000h in mode 7), BIOS keyboard, DOS memory,
// time, standard output and exit.
#include "dos/detail/dos.h"
#include "runtime/platform.h"
#include "runtime/runtime.h"

uint16_t ProgramSegment = 0;
bool DelaysEnabled = true;

static uint32_t OldBreakVector = 0;
static uint32_t OldCtrlCVector = 0;
// DelayMs: how many rounds of DelayRound take one BIOS tick (54.925 ms).
static uint32_t RoundsPerTick = 0;

IntRegs NewRegs() {
  IntRegs r = {};
  r.ds = ProgramSegment;
  r.es = ProgramSegment;
  return r;
}

uint8_t BiosByte(uint16_t offset) {
  uint8_t v;
  __asm__ volatile("movw $0x40, %%ax\n\tmovw %%ax, %%fs\n\tmovb %%fs:(%%bx), %%dl" : "=d"(v) : "b"(offset) : "ax");
  return v;
}

uint16_t BiosWord(uint16_t offset) {
  uint16_t v;
  __asm__ volatile("movw $0x40, %%ax\n\tmovw %%ax, %%fs\n\tmovw %%fs:(%%bx), %%dx" : "=d"(v) : "b"(offset) : "ax");
  return v;
}

uint32_t BiosDword(uint16_t offset) {
  uint32_t v;
  __asm__ volatile("movw $0x40, %%ax\n\tmovw %%ax, %%fs\n\tmovl %%fs:(%%bx), %%edx" : "=d"(v) : "b"(offset) : "ax");
  return v;
}

static uint32_t GetVector(uint8_t n) {
  IntRegs r = NewRegs();
  r.eax = 0x3500u | n;
  RealInt(0x21, &r);
  return ((uint32_t)r.es << 16) | (uint16_t)r.ebx;
}

static void SetVector(uint8_t n, uint32_t vector) {
  IntRegs r = NewRegs();
  r.eax = 0x2500u | n;
  r.ds = (uint16_t)(vector >> 16);
  r.edx = (uint16_t)vector;
  RealInt(0x21, &r);
}

static uint32_t OwnVector(void (*handler)()) { return ((uint32_t)ProgramSegment << 16) | (uint16_t)(uint32_t)handler; }

// One round of the busy-wait: a fixed inner loop and a look at the tick.
static uint32_t DelayRound() {
  uint32_t n = 64;
  __asm__ volatile("1: decl %0\n\tjnz 1b" : "+c"(n));
  return BiosDword(0x6C);
}

static void CalibrateDelay() {
  uint32_t start = BiosDword(0x6C);
  while (BiosDword(0x6C) == start) {
  }
  start = BiosDword(0x6C);
  uint32_t rounds = 0;
  while (DelayRound() == start) ++rounds;
  RoundsPerTick = rounds != 0 ? rounds : 1;
}

void PlatformStart() {
  // Give back what the program does not use, so that DOS can hand out the
  // off-screen buffers; the art area and the start-up stack above it are
  // the last things in the program.
  extern char __program_end[];
  IntRegs r = NewRegs();
  r.eax = 0x4A00;
  r.ebx = ((uint32_t)__program_end + 15) / 16;
  RealInt(0x21, &r);

  OldBreakVector = GetVector(0x1B);
  OldCtrlCVector = GetVector(0x23);
  SetVector(0x1B, OwnVector(BreakHandler));
  SetVector(0x23, OwnVector(CtrlCHandler));
  CalibrateDelay();
}

void StuffKey(uint16_t key) {
  IntRegs r = NewRegs();
  r.eax = 0x0500;
  r.ecx = key;
  RealInt(0x16, &r);
}

// --- Video --------------------------------------------------------------

void PlatformSetVideoMode(uint8_t mode, bool font8x8) {
  IntRegs r = NewRegs();
  r.eax = mode;
  RealInt(0x10, &r);
  if (font8x8) {
    r = NewRegs();
    r.eax = 0x1112;
    r.ebx = 0;
    RealInt(0x10, &r);
  }
}

void PortOut(uint16_t port, uint8_t value) { __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }

uint8_t PortIn(uint16_t port) {
  uint8_t value;
  __asm__ volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void DisableInterrupts() { __asm__ volatile("cli" ::: "memory"); }
void EnableInterrupts() { __asm__ volatile("sti" ::: "memory"); }

uint8_t* PlatformDisplayMemory() { return FlatPointer(0xA000, 0); }

// --- Text screen --------------------------------------------------------

void PlatformReadStartupVideo(uint8_t* mode, bool* tall, uint8_t* attribute) {
  IntRegs r = NewRegs();
  r.eax = 0x0F00;
  RealInt(0x10, &r);
  *mode = (uint8_t)(r.eax & 0x7F);
  uint8_t page = (uint8_t)(r.ebx >> 8);
  *tall = BiosByte(0x84) + 1 > 25;
  r = NewRegs();
  r.eax = 0x0800;
  r.ebx = (uint32_t)page << 8;
  RealInt(0x10, &r);
  *attribute = (uint8_t)(r.eax >> 8);
  // A graphics mode has no attribute under the cursor: the text screen that
  // replaces it starts in light grey on black, as DOS's own does.
  if (*mode > 3 && *mode != 7) *attribute = 0x07;
}

uint16_t* PlatformTextCells(uint8_t* columns, uint8_t* rows) {
  *columns = (uint8_t)BiosWord(0x4A);
  uint8_t lastRow = BiosByte(0x84);
  *rows = lastRow != 0 ? (uint8_t)(lastRow + 1) : 25;
  uint16_t segment = (BiosByte(0x49) == 7) ? 0xB000 : 0xB800;
  return (uint16_t*)FlatPointer(segment, BiosWord(0x4E));
}

void PlatformSetCursor(uint8_t row, uint8_t column) {
  IntRegs r = NewRegs();
  r.eax = 0x0200;
  r.ebx = (uint32_t)BiosByte(0x62) << 8;
  r.edx = ((uint32_t)row << 8) | column;
  RealInt(0x10, &r);
}

void PlatformSetBlink(bool blink) {
  IntRegs r = NewRegs();
  r.eax = 0x1003;
  r.ebx = blink ? 1 : 0;
  RealInt(0x10, &r);
}

void PlatformConsoleEvent(ConsoleOp, uint8_t, uint8_t) {}

// --- Keyboard -----------------------------------------------------------

bool PlatformKeyWaiting() {
  IntRegs r = NewRegs();
  r.eax = 0x0100;
  RealInt(0x16, &r);
  return (r.flags & ZeroFlag) == 0;
}

uint16_t PlatformReadKey() {
  IntRegs r = NewRegs();
  r.eax = 0x0000;
  RealInt(0x16, &r);
  return (uint16_t)r.eax;
}

// The BIOS keyboard interrupt fills the buffer by itself.
void PlatformPollKeyboard() {}

// --- Time, memory, output, exit -----------------------------------------

void PlatformDelayMs(uint16_t ms) {
  if (!DelaysEnabled) return;
  int32_t rounds = (int32_t)((double)RoundsPerTick * (double)ms / 54.925);
  for (int32_t i = 0; i < rounds; ++i) DelayRound();
}

void PlatformTimeOfDay(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* hundredths) {
  IntRegs r = NewRegs();
  r.eax = 0x2C00;
  RealInt(0x21, &r);
  *hours = (uint8_t)(r.ecx >> 8);
  *minutes = (uint8_t)r.ecx;
  *seconds = (uint8_t)(r.edx >> 8);
  *hundredths = (uint8_t)r.edx;
}

void* PlatformAllocate(uint16_t size) {
  IntRegs r = NewRegs();
  r.eax = 0x4800;
  r.ebx = ((uint32_t)size + 15) / 16;
  RealInt(0x21, &r);
  if ((r.flags & CarryFlag) != 0) return nullptr;
  return FlatPointer((uint16_t)r.eax, 0);
}

static void WriteHandle1(const char* text, uint16_t length) {
  if (length == 0) return;
  uint32_t linear = LinearAddress(text);
  IntRegs r = NewRegs();
  r.eax = 0x4000;
  r.ebx = 1;
  r.ecx = length;
  r.ds = (uint16_t)(linear >> 4);
  r.edx = linear & 15;
  RealInt(0x21, &r);
}

// A line end on DOS is carriage return and line feed.
void PlatformWriteStdout(const char* text) {
  while (*text != '\0') {
    uint16_t length = 0;
    while (text[length] != '\0' && text[length] != '\n') ++length;
    WriteHandle1(text, length);
    text += length;
    if (*text == '\n') {
      WriteHandle1("\r\n", 2);
      ++text;
    }
  }
}

void PlatformExit(uint8_t code) {
#if defined(YEX_DOS_TEST)
  TestBeforeExit();
#endif
  SetVector(0x1B, OldBreakVector);
  SetVector(0x23, OldCtrlCVector);
  IntRegs r = NewRegs();
  r.eax = 0x4C00u | code;
  RealInt(0x21, &r);
  for (;;) {
  }
}
