/*
 * Holds the pointers to the visible frame and the off-screen images, null until SetGraphicsMode
 * and AllocateOffscreenBuffers have set them, so both must run before ShowOffscreen1.
 */
#include "vga/buffers.h"

#include "runtime/platform.h"
#include "runtime/runtime.h"

ScreenBuffer DisplayMemory = nullptr;
ScreenBuffer Offscreen1 = nullptr, Offscreen2 = nullptr, Offscreen3 = nullptr;

// What the allocator returned, beside the references the callers pass; on a
// flat host the two are the same address.
static void* Offscreen1Address = nullptr;
static void* Offscreen2Address = nullptr;
static void* Offscreen3Address = nullptr;

void SetGraphicsMode() {
  // Mode 13h is VGA's 320x200 with one byte a pixel, the row-major layout PixelAddress counts on.
  PlatformSetVideoMode(0x13, false);
  DisplayMemory = PlatformDisplayMemory();
}

void AllocateOffscreenBuffers() {
  Offscreen1Address = AllocateBlock(ScreenBytes);
  Offscreen1 = (ScreenBuffer)Offscreen1Address;
  Offscreen2Address = AllocateBlock(ScreenBytes);
  Offscreen2 = (ScreenBuffer)Offscreen2Address;
  Offscreen3Address = AllocateBlock(ScreenBytes);
  Offscreen3 = (ScreenBuffer)Offscreen3Address;
}

// Zeroes two bytes at a time, 64,000 / 2 = 32,000 words; index 0 is what DrawLine takes as
// unpainted.
void ClearBuffer(ScreenBuffer buffer) {
  uint16_t* words = (uint16_t*)buffer;
  for (uint16_t i = 0; i < ScreenBytes / 2; ++i) words[i] = 0;
}

void ShowOffscreen1() { CopyBytes((const uint8_t*)Offscreen1Address, DisplayMemory, ScreenBytes); }

void CopyScreen(ScreenBuffer source, ScreenBuffer destination) { CopyBytes(source, destination, ScreenBytes); }
