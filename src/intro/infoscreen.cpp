#include "intro/infoscreen.h"

#include "runtime/platform.h"
#include "runtime/runtime.h"

const uint8_t* InfoScreenData = nullptr;

// Leading and trailing spaces are part of the texts. The two addresses are
// under the reserved .example domain.
const InfoRow InfoRows[InfoRowCount] = {
    {10, "                              YEX BBS #1 Intro"},
    {-1, ""},
    {-1, "                                Code by: KOJ"},
    {-1, "                              Graphix by: Wotz"},
    {-1, ""},
    {13, "              Call our Board: YEX #1, (+99) - (0)55 - 5550123"},
    {14, "                            Online: 24 Hrs a day"},
    {-1, "                           Speed : 300 - 28k8 Bps"},
    {-1, "                                1.6 Gigabyte"},
    {4, "                                   Internet:"},
    {-1, "                    http://www.yex-bbs.example/"},
    {-1, "                          Email: sysop@yex-bbs.example"},
    {-1, ""},
    {6, "                            Sysop: Tovan Ekkerlis"},
    {-1, "                        Cosysop: Morwen ter Galdstrom"},
    {-1, ""},
    {9, "                               Distro Site of:"},
    {-1, ""},
    {12, "       YEX / Pale Harbor Review / Velvet Chorus / Corvid / and more!! "},
    {-1, ""},
    {2, "        MS-DOS / MSX / Windows 95 / OS2 / Internet / Music / Gfx    "},
    {-1, ""},
    {15, "                  Also major support for the MSX-Emulator."},
};

// One row of the user's screen up to its last cell that is not a clear one,
// each run of one attribute in one write; returns how many cells it wrote.
static uint8_t WriteInfoCells(const uint8_t* row, uint8_t clearAttribute) {
  uint8_t length = InfoColumns;
  while (length > 0 && row[2 * length - 2] == ' ' && row[2 * length - 1] == clearAttribute) --length;
  char text[InfoColumns + 1];
  uint8_t n = 0;
  for (uint8_t c = 0; c < length; ++c) {
    uint8_t ch = row[2 * c];
    uint8_t attribute = row[2 * c + 1];
    if (n > 0 && attribute != TextAttribute) {
      text[n] = '\0';
      WriteText(text);
      n = 0;
    }
    TextAttribute = attribute;
    text[n++] = (char)(ch != 0 ? ch : ' ');
  }
  text[n] = '\0';
  if (n > 0) WriteText(text);
  return length;
}

// A row that filled the screen's width has moved the cursor on by itself;
// it only gets the line end's Ctrl-Break check.
static void EndInfoRow(uint8_t written) {
  if (written > 0 && CursorColumn == 0) {
    CheckBreak();
  } else {
    WriteLineEnd();
  }
}

// After the first row always a line end, so that Ctrl-Break stops the screen
// there as it stops the built-in one.
static void ShowUserScreen() {
  const uint8_t* data = InfoScreenData;
  uint8_t rows = data[0];
  if (data[2] != 0) PlatformSetBlink(false);
  TextAttribute = data[1];
  ClearScreen();
  for (uint8_t r = 0; r < rows; ++r) {
    uint8_t written = WriteInfoCells(data + InfoHeaderBytes + 2 * InfoColumns * r, data[1]);
    if (r == 0 || r + 1 < rows) EndInfoRow(written);
  }
}

void ShowInfoScreen() {
  RestoreTextMode();
  if (InfoScreenData != nullptr) {
    ShowUserScreen();
    return;
  }
  ClearScreen();
  for (uint8_t i = 0; i < InfoRowCount; ++i) {
    if (InfoRows[i].colour >= 0) SetTextColor((uint8_t)InfoRows[i].colour);
    if (InfoRows[i].text[0] != '\0') WriteText(InfoRows[i].text);
    if (i + 1 < InfoRowCount) WriteLineEnd();
  }
}

void WaitKey() { ReadKey(); }
