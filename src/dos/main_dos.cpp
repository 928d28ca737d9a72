// The DOS program's entry, reached from start.S with the stack set up, .bss
// cleared and the x87 initialised.
#include "dos/dos.h"
#include "intro/intro.h"
#include "runtime/platform.h"
#include "runtime/runtime.h"

#if defined(YEX_DOS_TEST)
void TestMain();
#endif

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
#if defined(YEX_DOS_TEST)
  TestMain();
#else
  RuntimeStartUp();
  RunIntro();
#endif
  ExitProgram(0);
}
