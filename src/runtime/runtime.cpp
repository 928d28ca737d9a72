// Start-up records, delay, keyboard, random numbers, memory and exit: the
// small runtime the intro was written against, on top of platform.h.
#include "runtime/runtime.h"

#include "runtime/platform.h"

uint8_t StartupTextMode = 3;
bool StartupTall = false;
uint8_t StartupAttribute = 0x07;
volatile bool BreakPending = false;
uint32_t RandSeed = 0;
static uint16_t BlocksRequested = 0;

void RuntimeStartUp() {
  uint8_t mode = 3;
  bool tall = false;
  uint8_t attribute = 0x07;
  PlatformReadStartupVideo(&mode, &tall, &attribute);
  // Only the text modes can be returned to; anything else gets colour text.
  if (mode > 3 && mode != 7) {
    mode = 3;
    tall = false;
  }
  StartupTextMode = mode;
  StartupTall = tall;
  StartupAttribute = attribute & 0x7F;
  TextAttribute = StartupAttribute;
  BreakPending = false;
  BlocksRequested = 0;
}

void DelayMs(uint16_t ms) {
  if (ms != 0) PlatformDelayMs(ms);
}

bool KeyPending() {
  PlatformPollKeyboard();
  return PlatformKeyWaiting();
}

uint16_t ReadKey() { return PlatformReadKey(); }

void FlushKeyboard() {
  PlatformPollKeyboard();
  while (PlatformKeyWaiting()) PlatformReadKey();
}

// The seed is the DOS time of day as CX:DX of its time service: hours and
// minutes in the high word, seconds and hundredths in the low word.
void SeedRandom() {
  uint8_t h = 0, m = 0, s = 0, c = 0;
  PlatformTimeOfDay(&h, &m, &s, &c);
  RandSeed = ((uint32_t)h << 24) | ((uint32_t)m << 16) | ((uint32_t)s << 8) | c;
}

// A 32-bit linear congruential generator; the high part of seed x n is the
// draw, so every value 0..n-1 is equally likely to within 2^-16.
int16_t RandomBelow(int16_t n) {
  RandSeed = RandSeed * 134775813u + 1u;
  if (n <= 0) return 0;
  return (int16_t)(((uint64_t)RandSeed * (uint16_t)n) >> 32);
}

// The report names where the allocation failed: the block's number as the
// segment and its size as the offset, so that "0002:FA00" reads "the second
// 64,000-byte block".

static char HexDigit(uint16_t v) { return (char)(v < 10 ? '0' + v : 'A' + v - 10); }

static void PutHex4(char* out, uint16_t v) {
  for (int i = 3; i >= 0; --i) {
    out[i] = HexDigit(v & 0xF);
    v >>= 4;
  }
}

void* AllocateBlock(uint16_t size) {
  ++BlocksRequested;
  void* block = PlatformAllocate(size);
  if (block == nullptr) {
    char report[] = "Runtime error 203 at 0000:0000.\n";
    PutHex4(report + 21, BlocksRequested);
    PutHex4(report + 26, size);
    PlatformWriteStdout(report);
    ExitProgram(203);
  }
  return block;
}

// Source and destination never overlap (two different buffers), which lets
// the compiler move whole words or call the platform's block move.
void CopyBytes(const uint8_t* __restrict source, uint8_t* __restrict destination, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) destination[i] = source[i];
}

void ExitProgram(uint8_t code) { PlatformExit(code); }
