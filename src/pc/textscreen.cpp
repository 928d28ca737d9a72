/*
 * Holds the one global text screen, and resets it or sets its mode.
 */
#include "pc/textscreen.h"

namespace model {

TextScreen TheTextScreen;

std::string TextScreen::RowText(int row) const {
  std::string s;
  for (int c = 0; c < columns; ++c) s += (char)CharAt(row, c);
  return s;
}

void ResetTextScreen(uint8_t columns, uint8_t rows) {
  TheTextScreen = TextScreen{};
  TextScreenSetMode(columns, rows);
  // Must follow the mode set, which marks the screen active.
  TheTextScreen.active = false;
}

// A mode set clears the screen in light grey on black.
void TextScreenSetMode(uint8_t columns, uint8_t rows) {
  TextScreen& t = TheTextScreen;
  t.columns = columns;
  t.rows = rows;
  // The shift binds before the or, so each blank cell is 0x0720.
  t.cells.assign((size_t)columns * rows, (uint16_t)(' ' | 0x07 << 8));
  t.cursorRow = t.cursorColumn = 0;
  t.active = true;
  t.brightBackgrounds = false;
}

}  // namespace model
