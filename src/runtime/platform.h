// What the logic needs from the machine it runs on.
//
// The intro is written as a DOS program: it sets video modes through the
// BIOS, programs the VGA through its I/O ports, polls the BIOS keyboard
// buffer and writes its text straight into the text screen. These routines
// are that machine. On the PC (src/dos/) they are the real BIOS, ports and
// memory; on a modern host (src/pc/) they drive our models of the adapter,
// the keyboard buffer and the text screen, and the Machine there hands time,
// keystrokes, frames and text on to the front ends.
//
// Everything here is plain: fixed-width integers, no standard library.
#ifndef YEX_RUNTIME_PLATFORM_H
#define YEX_RUNTIME_PLATFORM_H

#include <stdint.h>

// --- Video BIOS (interrupt 10h) and the VGA's I/O ports --------------------

// Function 00h: set a video mode; for a text mode with font8x8 also load the
// 8x8 font (function 1112h), which gives 43 or 50 rows.
void PlatformSetVideoMode(uint8_t mode, bool font8x8);

// One byte to / from an I/O port (OUT / IN). The logic uses the DAC ports
// 3C7h, 3C8h, 3C9h, the sequencer ports 3C4h, 3C5h and input status 3DAh.
void PortOut(uint16_t port, uint8_t value);
uint8_t PortIn(uint16_t port);

// CLI / STI around the sequencer's read-modify-write.
void DisableInterrupts();
void EnableInterrupts();

// The first byte of display memory (A000h:0000 on the PC).
uint8_t* PlatformDisplayMemory();

// --- Text screen ------------------------------------------------------------

// The BIOS video state when the program started: the mode, whether more than
// 25 rows were shown, and the attribute of the cell under the cursor.
void PlatformReadStartupVideo(uint8_t* mode, bool* tall, uint8_t* attribute);

// The current text screen: cells of character (low byte) and attribute
// (high byte), row-major, and its size.
uint16_t* PlatformTextCells(uint8_t* columns, uint8_t* rows);

// Function 1003h: bit 7 of a text attribute blinks the character (as every
// mode set leaves it) or, with blink off, brightens the background.
void PlatformSetBlink(bool blink);

// Cursor placement (interrupt 10h function 02h).
void PlatformSetCursor(uint8_t row, uint8_t column);

// Console operations as they happen, for hosts that stream the text to a
// terminal instead of showing the cells. The PC ignores them.
enum ConsoleOp : uint8_t { ConsoleClear, ConsoleChar, ConsoleLineEnd, ConsoleScroll };
void PlatformConsoleEvent(ConsoleOp op, uint8_t ch, uint8_t attribute);

// --- Keyboard (interrupt 16h) ----------------------------------------------

bool PlatformKeyWaiting();    // function 01h: a keystroke waits, nothing removed
uint16_t PlatformReadKey();   // function 00h: wait for and remove one keystroke
void PlatformPollKeyboard();  // let keystrokes that arrived reach the buffer

// --- Time, memory, output, exit -------------------------------------------

void PlatformDelayMs(uint16_t ms);
void PlatformTimeOfDay(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* hundredths);

// A block of size bytes, or a null pointer when memory has run out.
void* PlatformAllocate(uint16_t size);

// Standard output (DOS handle 1), for the runtime error report only.
void PlatformWriteStdout(const char* text);

[[noreturn]] void PlatformExit(uint8_t code);

#endif
