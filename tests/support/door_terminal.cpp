/*
 * Plays back a door's output into a grid of cells so tests can ask what the caller would see. Feed
 * runs a byte-at-a-time state machine: plain characters go to Put, and finished escape sequences
 * go to Csi (which passes colours to Sgr) or Osc. Put stamps each cell with the attributes
 * selected at that moment, while palette and iCE mode are applied only when a cell is read through
 * Foreground, Background or Half. Sequences outside the model are counted in unknown_ rather than
 * stopping the run. The free functions at the end strip telnet commands from captured bytes, build
 * a finished screen from them and make repeatable noise.
 */
#include "door_terminal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace yextest {

namespace {

// Code page 437 for the Unicode characters the door writes.
uint8_t FromUnicode(uint32_t u) {
  switch (u) {
    case 0x2591: return 0xB0;
    case 0x2592: return 0xB1;
    case 0x2593: return 0xB2;
    case 0x2588: return 0xDB;
    case 0x2584: return 0xDC;
    case 0x2580: return 0xDF;
    default: return u < 0x80 ? uint8_t(u) : uint8_t('?');
  }
}

// Splits on semicolons, an empty field counting as 0: "5;;7" gives 5, 0, 7. Even an empty string
// yields one 0, so callers may read p[0] without checking the size.
std::vector<int> Params(const std::string& s) {
  std::vector<int> p;
  size_t i = 0;
  while (i <= s.size()) {
    size_t end = s.find(';', i);
    if (end == std::string::npos) end = s.size();
    p.push_back(end > i ? std::atoi(s.c_str() + i) : 0);
    i = end + 1;
  }
  return p;
}

// Weighs f by quarters out of 4 and b by the rest; the + 2 rounds to nearest. With 170 over 0 and
// one quarter, (170 + 0 + 2) / 4 gives 43.
TermRgb Mix(TermRgb f, TermRgb b, int quarters) {
  auto m = [&](uint8_t x, uint8_t y) { return uint8_t((x * quarters + y * (4 - quarters) + 2) / 4); };
  return TermRgb{m(f.r, b.r), m(f.g, b.g), m(f.b, b.b)};
}

}  // namespace

std::array<TermRgb, 16> DoorTerminal::VgaPalette() {
  return {TermRgb{0, 0, 0}, {170, 0, 0},     {0, 170, 0},    {170, 85, 0},   {0, 0, 170},   {170, 0, 170},
          {0, 170, 170},    {170, 170, 170}, {85, 85, 85},   {255, 85, 85},  {85, 255, 85}, {255, 255, 85},
          {85, 85, 255},    {255, 85, 255},  {85, 255, 255}, {255, 255, 255}};
}

DoorTerminal::DoorTerminal(bool utf8) : utf8_(utf8), palette_(VgaPalette()) {}

// Moves down without touching the column. On the bottom row the screen shifts up instead, and the
// new bottom row gets default cells, not the selected background that an erase uses.
void DoorTerminal::LineFeed() {
  if (row_ + 1 < kRows) {
    ++row_;
    return;
  }
  // The source and target rows overlap, so this has to be memmove, not memcpy.
  std::memmove(cells_.data(), cells_.data() + kColumns, sizeof(TermCell) * kColumns * (kRows - 1));
  for (int c = 0; c < kColumns; ++c) cells_[size_t((kRows - 1) * kColumns + c)] = TermCell{};
  ++scrolls_;
}

void DoorTerminal::Put(uint8_t ch) {
  // The wrap owed by a character in the last column happens only now, when another one arrives. A
  // full 80x25 screen can therefore be drawn without scrolling.
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 0;
    LineFeed();
  }
  TermCell& c = cells_[size_t(row_ * kColumns + column_)];
  c.glyph = ch;
  // Bold is folded into the colour number as the cell is written: 4 becomes 12, while 8 to 15 and
  // the 24-bit marker -1 stay as they are. Later bold changes leave this cell alone.
  c.fg = fg_ < 0 ? -1 : (bold_ && fg_ < 8 ? fg_ + 8 : fg_);
  c.bg = bg_;
  c.fgRgb = fgRgb_;
  c.bgRgb = bgRgb_;
  c.blink = blink_;
  c.written = true;
  if (column_ + 1 < kColumns) {
    ++column_;
  } else {
    wrapPending_ = true;
  }
}

void DoorTerminal::Sgr(const std::string& params) {
  std::vector<int> p = Params(params);
  for (size_t k = 0; k < p.size(); ++k) {
    int v = p[k];
    if (v == 0) {
      fg_ = 7;
      bg_ = 0;
      bold_ = blink_ = false;
    } else if (v == 1) {
      bold_ = true;
    } else if (v == 22) {
      bold_ = false;
    } else if (v == 5) {
      blink_ = true;
    } else if (v == 25) {
      blink_ = false;
    } else if (v >= 30 && v <= 37) {
      fg_ = v - 30;
    } else if (v == 39) {
      fg_ = 7;
    } else if (v >= 40 && v <= 47) {
      bg_ = v - 40;
    } else if (v == 49) {
      bg_ = 0;
    } else if (v >= 90 && v <= 97) {
      fg_ = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      bg_ = v - 100 + 8;
    } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
      TermRgb c{uint8_t(p[k + 2]), uint8_t(p[k + 3]), uint8_t(p[k + 4])};
      if (v == 38) {
        fg_ = -1;
        fgRgb_ = c;
      } else {
        bg_ = -1;
        bgRgb_ = c;
      }
      k += 4;
    } else {
      ++unknown_;
    }
  }
}

void DoorTerminal::Csi(const std::string& params, char final) {
  bool priv = !params.empty() && (params[0] == '?' || params[0] == '=' || params[0] == '>');
  // The private marker is cut off first, since atoi would read "?25" as 0.
  std::vector<int> p = Params(priv ? params.substr(1) : params);
  // A missing or zero count means one step for the cursor moves.
  int n = p.empty() || p[0] == 0 ? 1 : p[0];
  if (priv) {
    if (params == "?25" && final == 'l') {
      cursorVisible_ = false;
    } else if (params == "?25" && final == 'h') {
      cursorVisible_ = true;
    } else if (params == "?33" && (final == 'h' || final == 'l')) {
      iceMode_ = final == 'h';
    } else if (final != 'c') {
      ++unknown_;
    }
    return;
  }
  wrapPending_ = false;
  switch (final) {
    case 'H':
    case 'f':
      // Positions arrive counted from 1 and are clamped to the screen before being stored from 0:
      // "5;10" gives row 4, column 9, and no parameters give the top left corner.
      row_ = std::min(kRows, std::max(1, p.size() > 0 && p[0] > 0 ? p[0] : 1)) - 1;
      column_ = std::min(kColumns, std::max(1, p.size() > 1 && p[1] > 0 ? p[1] : 1)) - 1;
      break;
    case 'A': row_ = std::max(0, row_ - n); break;
    case 'B': row_ = std::min(kRows - 1, row_ + n); break;
    case 'C': column_ = std::min(kColumns - 1, column_ + n); break;
    case 'D': column_ = std::max(0, column_ - n); break;
    case 'J':
      if (p[0] == 2) {
        // Erased cells take the selected background, as BBS terminals and
        // xterm (bce) do.
        for (TermCell& c : cells_) c = TermCell{' ', 7, bg_, fgRgb_, bgRgb_, false, false};
      } else {
        ++unknown_;
      }
      break;
    case 'm': Sgr(params); break;
    case 'c': break;
    default: ++unknown_;
  }
}

void DoorTerminal::Osc(const std::string& text) {
  if (text == "104") {
    palette_ = VgaPalette();
    return;
  }
  unsigned index = 0, r = 0, g = 0, b = 0;
  // All four fields must parse and the index must be in the palette: "4;1;rgb:aa/00/00" sets entry
  // 1 to 170, 0, 0. Cells already drawn in that colour number change with it.
  if (std::sscanf(text.c_str(), "4;%u;rgb:%x/%x/%x", &index, &r, &g, &b) == 4 && index < 16) {
    palette_[index] = TermRgb{uint8_t(r), uint8_t(g), uint8_t(b)};
    return;
  }
  ++unknown_;
}

// The parser's state lives in members, so a sequence or UTF-8 character may be split between two
// calls.
void DoorTerminal::Feed(std::string_view bytes) {
  for (char c : bytes) {
    const uint8_t b = uint8_t(c);
    switch (state_) {
      case State::Ground:
        if (b == 0x1B) {
          state_ = State::Escape;
        } else if (b == '\r') {
          column_ = 0;
          wrapPending_ = false;
        } else if (b == '\n') {
          wrapPending_ = false;
          LineFeed();
        } else if (utf8_ && b >= 0xC0) {
          state_ = State::Utf8;
          // The lead byte tells how many bytes follow and holds the top bits. E2 96 88 starts with
          // 2 and two bytes left, becomes 0x96, then 0x2588, which FromUnicode turns into 0xDB.
          utf8Left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
          codePoint_ = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
        } else if (b >= 0x20 || b == 0) {
          // NUL is padding: it neither draws nor counts as unknown.
          if (b != 0) Put(b);
        } else {
          ++unknown_;
        }
        break;
      case State::Utf8:
        codePoint_ = codePoint_ << 6 | (b & 0x3F);
        if (--utf8Left_ == 0) {
          Put(FromUnicode(codePoint_));
          state_ = State::Ground;
        }
        break;
      case State::Escape:
        sequence_.clear();
        state_ = b == '[' ? State::Csi : b == ']' ? State::Osc : State::Ground;
        if (b != '[' && b != ']') ++unknown_;
        break;
      case State::Csi:
        if (b >= 0x40 && b <= 0x7E) {
          Csi(sequence_, char(b));
          state_ = State::Ground;
        } else {
          sequence_ += char(b);
        }
        break;
      case State::Osc:
        if (b == 0x07) {
          Osc(sequence_);
          state_ = State::Ground;
        } else if (b == 0x1B) {
          state_ = State::OscEscape;
        } else {
          sequence_ += char(b);
        }
        break;
      // An OSC may end with BEL or with ESC and a backslash; this state waits for the second byte
      // of the latter.
      case State::OscEscape:
        if (b == '\\') Osc(sequence_);
        state_ = State::Ground;
        break;
    }
  }
}

TermRgb DoorTerminal::Foreground(int row, int column) const {
  const TermCell& c = Cell(row, column);
  return c.fg < 0 ? c.fgRgb : palette_[size_t(c.fg)];
}

int DoorTerminal::BackgroundNumber(int row, int column) const {
  const TermCell& c = Cell(row, column);
  // In iCE mode a blinking cell on background 4 reports 12. Numbers already bright and the 24-bit
  // -1 pass through unchanged.
  return c.bg >= 0 && c.bg < 8 && c.blink && iceMode_ ? c.bg + 8 : c.bg;
}

TermRgb DoorTerminal::Background(int row, int column) const {
  const int bg = BackgroundNumber(row, column);
  return bg < 0 ? Cell(row, column).bgRgb : palette_[size_t(bg)];
}

TermRgb DoorTerminal::Half(int row, int column, bool upper) const {
  const TermRgb fg = Foreground(row, column), bg = Background(row, column);
  switch (Cell(row, column).glyph) {
    case 0xDF: return upper ? fg : bg;
    case 0xDC: return upper ? bg : fg;
    case 0xDB: return fg;
    case 0xB0: return Mix(fg, bg, 1);
    case 0xB1: return Mix(fg, bg, 2);
    case 0xB2: return Mix(fg, bg, 3);
    default: return bg;
  }
}

std::string DoorTerminal::RowText(int row) const {
  std::string s;
  for (int c = 0; c < kColumns; ++c) s += char(Cell(row, c).glyph);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string TelnetData(std::string_view wire) {
  std::string data;
  for (size_t i = 0; i < wire.size(); ++i) {
    const uint8_t b = uint8_t(wire[i]);
    if (b != 0xFF) {
      data += wire[i];
    } else if (i + 1 < wire.size() && uint8_t(wire[i + 1]) == 0xFF) {
      data += wire[++i];
    } else if (i + 1 < wire.size() && uint8_t(wire[i + 1]) >= 0xFB) {
      i += 2;  // WILL, WONT, DO, DONT and an option
    } else if (i + 1 < wire.size() && uint8_t(wire[i + 1]) == 0xFA) {
      // A subnegotiation is dropped through its closing FF F0, or to the end of the bytes if it
      // never closes.
      const size_t end = wire.find("\xFF\xF0", i);
      i = end == std::string_view::npos ? wire.size() : end + 1;
    } else {
      // Other commands are two bytes long; a lone 0xFF at the very end is dropped too.
      ++i;
    }
  }
  return data;
}

DoorTerminal ScreenOf(std::string_view wire, bool utf8) {
  DoorTerminal terminal(utf8);
  terminal.Feed(TelnetData(wire));
  return terminal;
}

bool ShowsInfoScreen(std::string_view wire) {
  const DoorTerminal t = ScreenOf(wire);
  return t.RowText(0).find("YEX BBS #1 Intro") != std::string::npos &&
         t.RowText(22).find("Also major support for the MSX-Emulator.") != std::string::npos;
}

// The same seed gives the same bytes, so a failing run can be repeated. Excluded bytes are drawn
// again rather than replaced, which keeps the length at exactly n.
std::string Garbage(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s;
  while (s.size() < n) {
    const char c = char(random() & 0xFF);
    if (c != '\x03' && c != '\xFF') s += c;
  }
  return s;
}

}  // namespace yextest
