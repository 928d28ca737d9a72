// Our model of the text screen: cells of character and attribute, the
// cursor, and the geometry of the text mode the host started in.
#ifndef YEX_PC_TEXTSCREEN_H
#define YEX_PC_TEXTSCREEN_H

#include <cstdint>
#include <string>
#include <vector>

namespace model {

struct TextScreen {
  uint8_t columns = 80, rows = 25;
  std::vector<uint16_t> cells;  // character | attribute << 8
  uint8_t cursorRow = 0, cursorColumn = 0;
  bool active = false;  // a text mode is set
  // Bit 7 of an attribute brightens the background instead of blinking
  // (interrupt 10h function 1003h); a mode set turns blinking back on.
  bool brightBackgrounds = false;

  uint8_t CharAt(int row, int column) const { return (uint8_t)(cells[row * columns + column] & 0xFF); }
  uint8_t AttributeAt(int row, int column) const { return (uint8_t)(cells[row * columns + column] >> 8); }
  std::string RowText(int row) const;  // trailing blanks kept
};

extern TextScreen TheTextScreen;

void ResetTextScreen(uint8_t columns, uint8_t rows);
void TextScreenSetMode(uint8_t columns, uint8_t rows);

}  // namespace model

#endif
