// Information screens of the user's own: an ANSI file as the BBS art tools
// write it (code page 437, the ANSI.SYS escape sequences, a SAUCE record at
// the end), or a plain text file in UTF-8 or code page 437, read into the
// cells of an 80x25 text screen, character and attribute, as DOS would have
// left them after typing the file.
//
// Plain C++ with no other library, so that every build can read them.
//
// What is read:
//   - SAUCE (the last 128 bytes, "SAUCE00"; a COMNT block before it): title,
//     author, group, width, and the iCE flag (bit 7 of an attribute brightens
//     the background instead of blinking). It is read, never shown; the
//     text ends at the first 1Ah (DOS's end of file) in any case.
//   - Encoding: a file with SAUCE is code page 437; otherwise a file that is
//     valid UTF-8 (a byte-order mark, or characters beyond ASCII) is read as
//     UTF-8 and each character put in its code page 437 byte; anything else
//     is code page 437.
//   - CR returns to column 1; LF goes to the next row at column 1; TAB goes
//     to the next multiple of 8 columns; every other byte is drawn, control
//     bytes as their glyphs. Writing the last column of a row moves to the
//     next row at once, as DOS's console does.
//   - ESC [ sequences: cursor position H and f, up A, down B, forward C,
//     back D (the screen's edges stop them), save s and restore u; erase the
//     screen 2J and to the end of the row K, in the current colours; colours
//     m: 0 reset, 1 bold (bright foreground), 5 blink, 7 reverse, 8 hidden,
//     22, 25, 27 undo them, 30..37 and 39 foreground, 40..47 and 49
//     background. Mode sets (h, l) are ignored; other well-formed sequences
//     (PabloDraw's 24-bit colours, t) are ignored and noted.
//   - At most 80 columns (a SAUCE width up to 80 wraps the rows there) and 25
//     rows. Writing anything on a 26th row is refused, and so is writing the
//     screen's last cell (row 25, column 80): DOS's console scrolls the
//     whole screen up when it is written.
#ifndef YEX_SCREEN_INFO_SCREEN_H
#define YEX_SCREEN_INFO_SCREEN_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace yex {

// A file that cannot be a screen: the message says what is wrong and where.
struct InfoScreenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr int kInfoColumns = 80;
inline constexpr int kInfoRows = 25;
// A cell as a mode set leaves it: a space, light grey on black.
inline constexpr uint16_t kBlankInfoCell = 0x0720;
// Larger files are refused without being read whole.
inline constexpr size_t kInfoMaxFileBytes = 1 << 20;

struct Sauce {
  bool present = false;
  std::string title, author, group, date;
  uint8_t dataType = 0, fileType = 0;
  uint16_t width = 0, height = 0;  // TInfo1 and TInfo2
  uint8_t flags = 0;               // bit 0: iCE colours
  std::string font;                // TInfoS
};

struct InfoScreen {
  // rows x 80 cells, row-major: character | attribute << 8, where the
  // attribute is foreground | background << 4 | blink or bright << 7.
  std::vector<uint16_t> cells;
  int rows = 1;  // 1..25: up to the last row that is not all clear cells
  // The attribute of the screen's last cell, which is never written but may
  // be erased in colour: the screen is cleared to it, and the cells past
  // `rows` are spaces in it.
  uint8_t clearAttribute = 0x07;
  bool brightBackgrounds = false;  // iCE: bit 7 brightens the background
  bool utf8 = false;               // read as UTF-8, not code page 437
  Sauce sauce;
  // What --verbose says: the SAUCE record, sequences ignored.
  std::vector<std::string> notes;
  // The file as it was read (LoadInfoScreen only), for a copy of it.
  std::vector<uint8_t> file;

  uint16_t Cell(int row, int column) const { return cells[size_t(row) * kInfoColumns + size_t(column)]; }
};

// Reads the bytes of a file; `name` is used in messages. Never crashes,
// whatever the bytes; throws InfoScreenError.
InfoScreen ReadInfoScreen(const std::vector<uint8_t>& bytes, const std::string& name);

// Refuses (InfoScreenError) a file of more than kInfoMaxFileBytes.
void CheckInfoFileSize(size_t bytes, const std::string& name);

// Reads the file at `path` (at most kInfoMaxFileBytes), once; throws
// InfoScreenError for an unreadable or unusable file, and for what is not a
// regular file (a FIFO, a device, a folder) before reading any of it.
InfoScreen LoadInfoScreen(const std::string& path);

// The screen in the layout the intro prints (src/intro/infoscreen.h): the
// rows, the clear attribute, 1 for bright backgrounds, 0, then the cells as
// character, attribute.
inline constexpr size_t kInfoLayoutHeaderBytes = 4;
std::vector<uint8_t> InfoScreenLayout(const InfoScreen& screen);

// The SAUCE record at the end of `bytes`, if there is one, and where the
// text before it ends (its 1Ah and any comment block excluded).
Sauce ReadSauce(const std::vector<uint8_t>& bytes, size_t* textEnd);

}  // namespace yex

#endif
