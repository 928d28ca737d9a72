// The closing screen of coloured text about the board.
#ifndef YEX_INTRO_INFOSCREEN_H
#define YEX_INTRO_INFOSCREEN_H

#include <stdint.h>

struct InfoRow {
  int8_t colour;     // set before the row, or -1 to keep the current one
  const char* text;  // empty for an empty row
};

const uint8_t InfoRowCount = 23;
extern const InfoRow InfoRows[InfoRowCount];

// A screen of the user's own, printed in place of InfoRows when the host has
// set InfoScreenData to one, in this layout:
//   byte 0   the rows to print, 1..25
//   byte 1   the attribute the screen is cleared to
//   byte 2   1: bit 7 of an attribute brightens the background; 0: it blinks
//   byte 3   0
//   then     the rows, 80 cells each, a cell a character and its attribute
const uint8_t InfoHeaderBytes = 4;
const uint8_t InfoColumns = 80;
extern const uint8_t* InfoScreenData;

void ShowInfoScreen();
void WaitKey();

#endif
