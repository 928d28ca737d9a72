// The runtime services that the intro relies on: start-up records, delay,
// keyboard, random numbers, memory, block copy, text console and exit.
// Written once for every platform on top of platform.h.
#ifndef YEX_RUNTIME_RUNTIME_H
#define YEX_RUNTIME_RUNTIME_H

#include <stdint.h>

// --- Start-up ---------------------------------------------------------------
// Recorded by RuntimeStartUp before RunIntro: the text mode to return to (a
// mode other than 0..3 and 7 becomes 3), whether it showed more than 25 rows,
// and the attribute under the cursor with the blink bit cleared.
extern uint8_t StartupTextMode;
extern bool StartupTall;
extern uint8_t StartupAttribute;
void RuntimeStartUp();

// --- Delay ------------------------------------------------------------------
void DelayMs(uint16_t ms);  // about ms milliseconds; 0 returns at once

// --- Keyboard ---------------------------------------------------------------
bool KeyPending();     // a keystroke waits in the BIOS buffer; removes nothing
uint16_t ReadKey();    // waits for one keystroke and removes it
void FlushKeyboard();  // empties the BIOS buffer
// Set by the Ctrl-Break handler; the console acts on it.
extern volatile bool BreakPending;

// --- Random numbers -----------------------------------------------------
extern uint32_t RandSeed;
void SeedRandom();               // from the time of day
int16_t RandomBelow(int16_t n);  // uniform in 0..n-1

// --- Memory -------------------------------------------------------------
// A block kept until exit; without memory the program ends with
// "Runtime error 203 at XXXX:XXXX." and exit code 203.
void* AllocateBlock(uint16_t size);
// Source and destination must not overlap.
void CopyBytes(const uint8_t* source, uint8_t* destination, uint16_t count);

// --- Text console ---------------------------------------------------------
extern uint8_t TextAttribute;
void RestoreTextMode();
void ClearScreen();
void SetTextColor(uint8_t colour);
void WriteText(const char* text);
void WriteLineEnd();
// What every line end does after moving the cursor: a Ctrl-Break since
// start-up writes "^C" and a line end, and ends the program with 255.
void CheckBreak();
// Where the next character goes (0-based), for the tests and the hosts.
extern uint8_t CursorRow, CursorColumn;

// --- Exit -----------------------------------------------------------------
[[noreturn]] void ExitProgram(uint8_t code);

#endif
