// A model of a caller's BBS terminal, 80x25, for the door's tests: it takes
// the door's bytes (ANSI-BBS: cursor moves, erase, SGR with bold for the
// bright colours and 90..107; OSC 4 and 104; SyncTERM's iCE mode, CSI ? 33
// h and l, in which blink shows as the bright background; code page 437 or
// UTF-8) and says what each cell shows. The cursor wraps as xterm's does,
// after the last column.
#ifndef YEX_TESTS_SUPPORT_DOOR_TERMINAL_H
#define YEX_TESTS_SUPPORT_DOOR_TERMINAL_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace yextest {

struct TermRgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const TermRgb&) const = default;
  uint32_t Packed() const { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }
};

struct TermCell {
  uint8_t glyph = ' ';   // the character, in code page 437
  int fg = 7, bg = 0;    // colour numbers 0..15 (ANSI order), or -1 when 24-bit
  TermRgb fgRgb, bgRgb;  // the 24-bit colours, when fg or bg is -1
  bool blink = false;
  bool written = false;  // a character was put here since the last erase
};

class DoorTerminal {
 public:
  static constexpr int kColumns = 80, kRows = 25;

  explicit DoorTerminal(bool utf8 = false);
  void Feed(std::string_view bytes);

  const TermCell& Cell(int row, int column) const { return cells_[size_t(row * kColumns + column)]; }
  // What a cell shows in its upper or lower half: a shade mixes its two
  // colours by a quarter, a half, three quarters; other characters than
  // the blocks show their background.
  TermRgb Half(int row, int column, bool upper) const;
  // The foreground and background a cell shows, through the palette.
  TermRgb Foreground(int row, int column) const;
  TermRgb Background(int row, int column) const;
  // The background's colour number 0..15 (in iCE mode, blink brightens
  // it), -1 when 24-bit; and whether the cell blinks.
  int BackgroundNumber(int row, int column) const;
  bool Blinks(int row, int column) const { return Cell(row, column).blink && !iceMode_; }
  bool iceMode() const { return iceMode_; }
  // A row's characters (code page 437), without trailing spaces.
  std::string RowText(int row) const;

  const std::array<TermRgb, 16>& palette() const { return palette_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  // The colours and attributes are the terminal's own (as after SGR 0).
  bool attributesDefault() const { return fg_ == 7 && bg_ == 0 && !bold_ && !blink_; }
  // Bytes the model did not understand (a sequence it does not know).
  int unknown() const { return unknown_; }
  // Times the screen scrolled.
  int scrolls() const { return scrolls_; }

  // The 16 colours a BBS terminal starts with: the VGA's, in ANSI order.
  static std::array<TermRgb, 16> VgaPalette();

 private:
  void Put(uint8_t ch);
  void Csi(const std::string& params, char final);
  void Osc(const std::string& text);
  void Sgr(const std::string& params);
  void LineFeed();

  bool utf8_;
  std::array<TermCell, kColumns * kRows> cells_{};
  std::array<TermRgb, 16> palette_;
  int row_ = 0, column_ = 0;
  bool wrapPending_ = false;
  bool cursorVisible_ = true;
  bool iceMode_ = false;
  // The SGR state.
  int fg_ = 7, bg_ = 0;
  TermRgb fgRgb_, bgRgb_;
  bool bold_ = false, blink_ = false;
  // The parser.
  enum class State { Ground, Escape, Csi, Osc, OscEscape, Utf8 } state_ = State::Ground;
  std::string sequence_;
  uint32_t codePoint_ = 0;
  int utf8Left_ = 0;
  int unknown_ = 0, scrolls_ = 0;
};

// What a caller's terminal is shown of the door's bytes: them less
// telnet's commands (an escaped 0xFF kept as one).
std::string TelnetData(std::string_view wire);
// Those bytes in the model.
DoorTerminal ScreenOf(std::string_view wire, bool utf8 = false);
// The intro's own information screen is what they leave.
bool ShowsInfoScreen(std::string_view wire);
// Random bytes, without Ctrl-C and telnet's IAC (a command, one of which
// is Interrupt Process): either would be the break, not garbage.
std::string Garbage(size_t n, unsigned seed);

}  // namespace yextest

#endif
