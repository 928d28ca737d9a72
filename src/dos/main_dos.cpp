// The DOS program's entry, reached from start.S with the stack set up, .bss
// cleared and the x87 initialised.
#include "dos/art_area.h"
#include "dos/detail/dos.h"
#include "intro/infoscreen.h"
#include "intro/intro.h"
#include "picture/picture.h"
#include "runtime/platform.h"
#include "runtime/runtime.h"

#if defined(YEX_DOS_TEST)
void TestMain();
#endif

// The picture and the screen `yexintro make` put in the art area, in place
// of the program's own; a screen that claims more rows than one has is
// left alone.
static void UseArtArea() {
  // The area lies past 64 KB, which a 16-bit address cannot name: its
  // address goes through a register, which the compiler cannot fold away.
  const uint8_t* area;
  __asm__("movl $ArtArea, %0" : "=r"(area));
  const uint8_t* picture = area + ART_PICTURE_OFFSET;
  const uint8_t* info = area + ART_INFO_OFFSET;
  if (area[ART_PICTURE_KIND_OFFSET] == ART_PICTURE_SC5) PictureData = picture;
  if (area[ART_PICTURE_KIND_OFFSET] == ART_PICTURE_SCREEN) ScreenPictureData = picture;
  if (area[ART_INFO_KIND_OFFSET] == ART_INFO_USER && info[0] >= 1 && info[0] <= 25) InfoScreenData = info;
}

extern "C" [[noreturn]] void DosMain() {
  __asm__ volatile("movw %%cs, %0" : "=r"(ProgramSegment));
  if (!EnterFlatLimits()) {
    // Under a memory manager the processor runs DOS in virtual-8086 mode,
    // where display memory and the buffers cannot be reached this way.
    PlatformWriteStdout("YEXINTRO needs real mode: start DOS without EMM386 or a similar memory manager.\n");
    IntRegs r = NewRegs();
    r.eax = 0x4C01;
    RealInt(0x21, &r);
  }
  typedef void (*Constructor)();
  extern Constructor __init_array_start[], __init_array_end[];
  for (Constructor* c = __init_array_start; c != __init_array_end; ++c) (*c)();
  PlatformStart();
  UseArtArea();
#if defined(YEX_DOS_TEST)
  TestMain();
#else
  RuntimeStartUp();
  RunIntro();
#endif
  ExitProgram(0);
}
