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

void ShowInfoScreen();
void WaitKey();

#endif
