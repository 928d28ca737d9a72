// The test build (YEXTEST.EXE): the same program, told by its command line
// what to do, so that a headless DOSBox run can be checked from outside.
//   dump EFFECT FRAMES [EXTRA [BLUE]]      effect frames 1..FRAMES, and frame
//                                          EXTRA if given, to DUMP.BIN
//   run                                    a whole run ended by a keystroke
//                                          put in beforehand
//   lowmem                                 the same with little memory left
//   break                                  the same after a Ctrl-Break
//   tall                                   the same, started in 80x50 text
//   show EFFECT                            a whole run of that effect,
//                                          ended by the user
//   flat                                   plain pointers against segment
//                                          registers; exit code 0 when
//                                          they agree, 1 when not
//   rate EFFECT FRAMES [UNPACED [FIRST]]
//                                          FRAMES frames as RunIntro runs
//                                          them, then UNPACED (or FRAMES)
//                                          back to back, from frame FIRST
//                                          where the effect can skip there
//                                          (the wave-lines): frames a
//                                          second, the slowest frame and
//                                          the wall clock against the
//                                          timer, to RATE.TXT
// EFFECT is a name of effects/effects.cpp (trail, wave); any other word is
// the table's first, the wave-lines.
// Every run leaves the text screen in SCREEN.BIN when it exits: mode,
// columns, rows, cursor row and column, then the cells.
#include "dos/detail/dos.h"
#include "dos/detail/rate_dos.h"
#include "effects/effects.h"
#include "intro/intro.h"
#include "runtime/platform.h"
#include "runtime/runtime.h"
#include "vga/buffers.h"
#include "vga/palette.h"

static char Words[6][16];
static uint8_t WordCount = 0;

extern uint8_t __command_tail[];

static void ReadCommandTail() {
  const uint8_t* tail = __command_tail;
  uint8_t length = tail[0];
  const uint8_t* p = tail + 1;
  for (uint8_t i = 0; i < length && WordCount < 6;) {
    while (i < length && p[i] == ' ') ++i;
    if (i >= length || p[i] == '\r') break;
    uint8_t n = 0;
    while (i < length && p[i] != ' ' && p[i] != '\r') {
      char c = (char)p[i++];
      if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
      if (n < 15) Words[WordCount][n++] = c;
    }
    Words[WordCount][n] = '\0';
    ++WordCount;
  }
}

static int8_t WordEffect(uint8_t i) {
  int8_t effect = i < WordCount ? FindEffect(Words[i]) : -1;
  return effect >= 0 ? effect : 0;
}

static bool WordIs(uint8_t i, const char* text) {
  if (i >= WordCount) return false;
  const char* w = Words[i];
  while (*w != '\0' && *w == *text) {
    ++w;
    ++text;
  }
  return *w == *text;
}

static int32_t WordNumber(uint8_t i) {
  if (i >= WordCount) return 0;
  int32_t v = 0;
  for (const char* w = Words[i]; *w >= '0' && *w <= '9'; ++w) v = v * 10 + (*w - '0');
  return v;
}

static uint16_t CreateFile(const char* name) {
  uint32_t linear = LinearAddress(name);
  IntRegs r = NewRegs();
  r.eax = 0x3C00;
  r.ecx = 0;
  r.ds = (uint16_t)(linear >> 4);
  r.edx = linear & 15;
  RealInt(0x21, &r);
  return (r.flags & CarryFlag) != 0 ? 0 : (uint16_t)r.eax;
}

static void WriteFile(uint16_t handle, const void* data, uint32_t count) {
  uint32_t linear = LinearAddress(data);
  while (count > 0) {
    uint16_t chunk = count > 0x8000 ? 0x8000 : (uint16_t)count;
    IntRegs r = NewRegs();
    r.eax = 0x4000;
    r.ebx = handle;
    r.ecx = chunk;
    r.ds = (uint16_t)(linear >> 4);
    r.edx = linear & 15;
    RealInt(0x21, &r);
    linear += chunk;
    count -= chunk;
  }
}

static void CloseFile(uint16_t handle) {
  IntRegs r = NewRegs();
  r.eax = 0x3E00;
  r.ebx = handle;
  RealInt(0x21, &r);
}

static uint16_t DumpHandle = 0;

static void WriteRecord() {
  uint8_t levels[768];
  for (uint16_t i = 0; i < 256; ++i) GetColor((uint8_t)i, &levels[3 * i], &levels[3 * i + 1], &levels[3 * i + 2]);
  WriteFile(DumpHandle, DisplayMemory, ScreenBytes);
  WriteFile(DumpHandle, levels, sizeof levels);
}

// The start and the effect's set-up as RunIntro has them, then the frames;
// delays and waits for the retrace are left out, since no frame depends on
// time.
static void Dump() {
  const IntroEffect& effect = Effects[WordEffect(1)];
  int32_t frames = WordNumber(2);
  int32_t extra = WordNumber(3);
  ForcedEffect = WordEffect(1);
  ForcedBlue = (int16_t)WordNumber(4);
  DelaysEnabled = false;
  DumpHandle = CreateFile("DUMP.BIN");
  RuntimeStartUp();
  IntroStart();
  int32_t last = extra > frames ? extra : frames;
  effect.setUp();
  PaceWaveFrames = false;
  for (int32_t n = 1; n <= last; ++n) {
    effect.frame();
    if (n <= frames || n == extra) WriteRecord();
  }
  CloseFile(DumpHandle);
  RestoreTextMode();
  ExitProgram(0);
}

// Takes all but about 100 KB of the free memory, so that the second
// off-screen buffer cannot be had.
static void LeaveLittleMemory() {
  IntRegs r = NewRegs();
  r.eax = 0x4800;
  r.ebx = 0xFFFF;
  RealInt(0x21, &r);
  uint16_t largest = (uint16_t)r.ebx;
  uint16_t keep = 100000 / 16;
  if (largest > keep) {
    r = NewRegs();
    r.eax = 0x4800;
    r.ebx = (uint16_t)(largest - keep);
    RealInt(0x21, &r);
  }
}

static void Rate() {
  uint16_t length = 0;
  uint32_t paced = (uint32_t)WordNumber(2);
  uint32_t unpaced = WordCount > 3 ? (uint32_t)WordNumber(3) : paced;
  const char* report = RateReport(WordEffect(1), paced, unpaced, (uint32_t)WordNumber(4), &length);
  uint16_t handle = CreateFile("RATE.TXT");
  WriteFile(handle, report, length);
  CloseFile(handle);
  RestoreTextMode();
  ExitProgram(0);
}

static uint8_t SegmentRead(uint16_t segment, uint16_t offset) {
  uint8_t v;
  __asm__ volatile("movw %%ax, %%fs\n\tmovb %%fs:(%%bx), %%dl" : "=d"(v) : "a"(segment), "b"(offset) : "memory");
  return v;
}

static void SegmentWrite(uint16_t segment, uint16_t offset, uint8_t value) {
  __asm__ volatile("movw %%ax, %%fs\n\tmovb %%dl, %%fs:(%%bx)" : : "a"(segment), "b"(offset), "d"(value) : "memory");
}

// Writes through one way and reads through the other at both ends of the
// area, for display memory and for a block from DOS.
static bool AgreesWithSegment(uint8_t* flat, uint16_t segment, uint8_t seed) {
  const uint16_t offsets[] = {0, 1, 0x7FFF, 0x8000, 63998, 63999};
  bool same = true;
  for (uint16_t offset : offsets) {
    uint8_t a = (uint8_t)(seed + offset), b = (uint8_t)(seed * 3 + offset + 1);
    flat[offset] = a;
    same = same && SegmentRead(segment, offset) == a;
    SegmentWrite(segment, offset, b);
    same = same && flat[offset] == b;
  }
  return same;
}

static void FlatCheck() {
  PlatformSetVideoMode(0x13, false);
  bool same = AgreesWithSegment(PlatformDisplayMemory(), 0xA000, 0x5A);
  uint8_t* block = (uint8_t*)PlatformAllocate(64000);
  uint8_t* second = (uint8_t*)PlatformAllocate(64000);
  same = same && block != nullptr && second != nullptr;
  if (same) {
    same = AgreesWithSegment(block, (uint16_t)(LinearAddress(block) >> 4), 0x11) &&
           AgreesWithSegment(second, (uint16_t)(LinearAddress(second) >> 4), 0x22) &&
           (LinearAddress(block) & 15) == 0 && second - block >= 64000;
  }
  PlatformSetVideoMode(3, false);
  ExitProgram(same ? 0 : 1);
}

void TestMain() {
  ReadCommandTail();
  if (WordIs(0, "dump")) Dump();
  if (WordIs(0, "rate")) Rate();
  if (WordIs(0, "flat")) FlatCheck();
  if (WordIs(0, "show")) {
    ForcedEffect = WordEffect(1);
    RuntimeStartUp();
    RunIntro();
  }
  if (WordIs(0, "lowmem")) LeaveLittleMemory();
  if (WordIs(0, "tall")) PlatformSetVideoMode(3, true);
  RuntimeStartUp();
  if (WordIs(0, "break")) {
    StuffKey(0x0000);
    IntRegs r = NewRegs();
    RealInt(0x1B, &r);
  } else {
    StuffKey(0x1C0D);  // Enter
  }
  RunIntro();
  ExitProgram(0);
}

void TestBeforeExit() {
  uint8_t columns = 80, rows = 25;
  const uint16_t* cells = PlatformTextCells(&columns, &rows);
  uint16_t cursor = BiosWord(0x50);
  uint8_t header[5] = {BiosByte(0x49), columns, rows, (uint8_t)(cursor >> 8), (uint8_t)cursor};
  uint16_t handle = CreateFile("SCREEN.BIN");
  if (handle == 0) return;
  WriteFile(handle, header, sizeof header);
  WriteFile(handle, cells, (uint32_t)columns * rows * 2);
  CloseFile(handle);
}
