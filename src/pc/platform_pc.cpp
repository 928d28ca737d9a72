// The PC as the intro sees it, on a modern host: the platform routines,
// answered by our models and the current Machine.
#include "pc/machine.h"
#include "pc/detail/keyboard.h"
#include "runtime/platform.h"
#include "pc/textscreen.h"
#include "pc/adapter.h"

using yex::Machine;

void PlatformSetVideoMode(uint8_t mode, bool font8x8) { Machine::Current().VideoModeSet(mode, font8x8); }

void PortOut(uint16_t port, uint8_t value) { model::AdapterPortOut(port, value); }

[[gnu::noinline]] static uint8_t PortInSlowly(uint16_t port) {
  if (port == 0x3DA) return Machine::Current().ReadRetraceSlowly() ? 0x08 : 0x00;
  return model::AdapterPortIn(port);
}

// The retrace waits spin on this read. Where the program is linked with
// link-time optimisation (src/CMakeLists.txt), the read that only moves the
// virtual clock is built into their loops, which keep the clock in a
// register; the attribute asks for that across files, where GCC would weigh
// it otherwise.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]]
#endif
uint8_t
PortIn(uint16_t port) {
  if (port == 0x3DA && Machine::HasCurrent()) {
    int bit = Machine::Current().ReadRetraceQuickly();
    if (bit >= 0) return uint8_t(bit << 3);
  }
  return PortInSlowly(port);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void DisableInterrupts() { model::TheAdapter.interruptsEnabled = false; }
void EnableInterrupts() { model::TheAdapter.interruptsEnabled = true; }

uint8_t* PlatformDisplayMemory() { return model::TheAdapter.frame; }

void PlatformReadStartupVideo(uint8_t* mode, bool* tall, uint8_t* attribute) {
  const yex::MachineConfig& c = Machine::Current().config();
  *mode = c.textMode;
  *tall = c.textRows > 25;
  *attribute = c.textAttribute;
}

uint16_t* PlatformTextCells(uint8_t* columns, uint8_t* rows) {
  model::TextScreen& t = model::TheTextScreen;
  *columns = t.columns;
  *rows = t.rows;
  return t.cells.data();
}

void PlatformSetBlink(bool blink) { model::TheTextScreen.brightBackgrounds = !blink; }

void PlatformSetCursor(uint8_t row, uint8_t column) {
  model::TheTextScreen.cursorRow = row;
  model::TheTextScreen.cursorColumn = column;
}

void PlatformConsoleEvent(ConsoleOp op, uint8_t ch, uint8_t attribute) {
  Machine::Current().Console(op, ch, attribute);
}

bool PlatformKeyWaiting() { return model::KeyboardHasKey(); }

uint16_t PlatformReadKey() {
  if (!model::KeyboardHasKey()) Machine::Current().WaitInput();
  return model::KeyboardPop();
}

void PlatformPollKeyboard() { Machine::Current().PollInput(); }

void PlatformDelayMs(uint16_t ms) { Machine::Current().Delay(ms); }

void PlatformTimeOfDay(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* hundredths) {
  Machine::Current().TimeOfDay(hours, minutes, seconds, hundredths);
}

void* PlatformAllocate(uint16_t size) { return Machine::Current().Allocate(size); }

void PlatformWriteStdout(const char* text) { Machine::Current().Stdout(text); }

void PlatformExit(uint8_t code) { throw yex::ProgramExit{code}; }
