// The text console: characters written at the cursor straight into the text
// screen, wrapping at the right edge and scrolling at the bottom, as the
// BIOS-level console of a DOS runtime does. Ctrl-Break is acted on here.
#include "runtime/platform.h"
#include "runtime/runtime.h"

uint8_t TextAttribute = 0x07;
uint8_t CursorRow = 0, CursorColumn = 0;

static uint16_t* Cells = nullptr;
static uint8_t Columns = 80, Rows = 25;

static uint16_t BlankCell() { return (uint16_t)(' ' | (TextAttribute << 8)); }

static void PlaceCursor() { PlatformSetCursor(CursorRow, CursorColumn); }

static void ScrollUp() {
  uint16_t count = (uint16_t)(Columns * (Rows - 1));
  for (uint16_t i = 0; i < count; ++i) Cells[i] = Cells[i + Columns];
  for (uint16_t i = 0; i < Columns; ++i) Cells[count + i] = BlankCell();
  PlatformConsoleEvent(ConsoleScroll, 0, TextAttribute);
}

static void NextRow() {
  CursorColumn = 0;
  if (CursorRow + 1 < Rows) {
    ++CursorRow;
  } else {
    ScrollUp();
  }
}

void RestoreTextMode() {
  PlatformSetVideoMode(StartupTextMode, StartupTall);
  Cells = PlatformTextCells(&Columns, &Rows);
  TextAttribute = StartupAttribute;
  CursorRow = 0;
  CursorColumn = 0;
}

void ClearScreen() {
  uint16_t count = (uint16_t)(Columns * Rows);
  for (uint16_t i = 0; i < count; ++i) Cells[i] = BlankCell();
  CursorRow = 0;
  CursorColumn = 0;
  PlaceCursor();
  PlatformConsoleEvent(ConsoleClear, 0, TextAttribute);
}

void SetTextColor(uint8_t colour) {
  if (colour >= 16) colour = (uint8_t)((colour & 0x0F) | 0x80);
  TextAttribute = (uint8_t)((TextAttribute & 0x70) | colour);
}

static void PutChar(char ch) {
  Cells[CursorRow * Columns + CursorColumn] = (uint16_t)((uint8_t)ch | (TextAttribute << 8));
  PlatformConsoleEvent(ConsoleChar, (uint8_t)ch, TextAttribute);
  if (++CursorColumn >= Columns) NextRow();
}

static void LineEnd() {
  NextRow();
  PlatformConsoleEvent(ConsoleLineEnd, 0, TextAttribute);
}

// A Ctrl-Break since start-up ends the program at the end of a written line.
void CheckBreak() {
  PlatformPollKeyboard();
  if (!BreakPending) return;
  BreakPending = false;
  FlushKeyboard();
  PutChar('^');
  PutChar('C');
  LineEnd();
  PlaceCursor();
  ExitProgram(255);
}

void WriteText(const char* text) {
  for (; *text != '\0'; ++text) PutChar(*text);
  PlaceCursor();
}

void WriteLineEnd() {
  LineEnd();
  PlaceCursor();
  CheckBreak();
}
