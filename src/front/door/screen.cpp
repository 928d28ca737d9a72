#include "front/door/screen.h"

#include <utility>

#include "front/door/text.h"
#include "render/ansi_text.h"

namespace yex::door {

namespace {

constexpr uint8_t kSpace = 0x20, kLightShade = 0xB0, kFullBlock = 0xDB, kLowerHalf = 0xDC, kUpperHalf = 0xDF;

}  // namespace

CellWriter::CellWriter(Colours colours)
    : utf8_(colours == Colours::TrueColour), trueColour_(colours == Colours::TrueColour) {}

void CellWriter::Clear(std::string& out) {
  // Cursor hidden, black everywhere: ED takes the background selected.
  out += "\x1b[?25l";
  out += trueColour_ ? "\x1b[0;48;2;0;0;0m" : "\x1b[0;40m";
  out += "\x1b[2J";
  fg_ = -1;
  bg_ = 0;
  cursor_ = -1;
  shown_.fill(Look{0, 0, 0});
  resume_ = 0;
  valid_ = true;
}

// The SGR sequence that selects `fg` and `bg` (-1: either may stay as it
// is), and the colours selected after it.
CellWriter::Selection CellWriter::Select(int64_t fg, int64_t bg) const {
  Selection sel{{}, fg_, bg_};
  bool setFg = fg >= 0 && fg != fg_, setBg = bg >= 0 && bg != bg_;
  if (!setFg && !setBg) return sel;
  std::string& s = sel.sgr;
  s = "\x1b[";
  auto add = [&](const char* part) {
    if (s.size() > 2) s += ';';
    s += part;
  };
  if (trueColour_) {
    auto rgb = [&](const char* which, int64_t c) {
      add(which);
      s += ";2;";
      AppendNumber(s, unsigned(c >> 16 & 0xFF));
      s += ';';
      AppendNumber(s, unsigned(c >> 8 & 0xFF));
      s += ';';
      AppendNumber(s, unsigned(c & 0xFF));
    };
    if (setFg) rgb("38", fg);
    if (setBg) rgb("48", bg);
  } else {
    // Only a reset takes bold away (ANSI-BBS knows no SGR 22); after it the
    // background must be said again, black where it was not known.
    bool reset = setFg && fg < 8 && (fg_ < 0 || fg_ >= 8);
    if (reset) {
      add("0");
      if (bg < 0) bg = bg_ >= 0 ? bg_ : 0;
      setBg = true;
    }
    if (setFg && fg >= 8 && (reset || fg_ < 8)) add("1");
    char part[3] = {'3', char('0' + AnsiNumber(uint32_t(fg) & 7)), '\0'};
    if (setFg) add(part);
    part[0] = '4';
    part[1] = char('0' + AnsiNumber(uint32_t(bg) & 7));
    if (setBg) add(part);
  }
  s += 'm';
  if (setFg) sel.fg = fg;
  if (setBg) sel.bg = bg;
  return sel;
}

// The ways to draw a look, best first: a glyph and the colours it needs.
int CellWriter::Choices(const Look& look, Choice* choices) const {
  int n = 0;
  const int64_t top = look.top, bottom = look.bottom;
  if (look.shade != 0) {
    choices[n++] = {uint8_t(kLightShade + look.shade - 1), top, bottom};
    if (Writable(look.top)) choices[n++] = {uint8_t(kLightShade + 3 - look.shade), bottom, top};
  } else if (top == bottom) {
    if (Writable(look.top)) choices[n++] = {kSpace, -1, top};
    choices[n++] = {kFullBlock, top, -1};
  } else {
    if (Writable(look.bottom)) choices[n++] = {kUpperHalf, top, bottom};
    if (Writable(look.top)) choices[n++] = {kLowerHalf, bottom, top};
    // Two bright colours have no way; the lower half takes its dark one.
    if (n == 0) choices[n++] = {kUpperHalf, top, bottom & 7};
  }
  return n;
}

void CellWriter::Write(const Look& look, std::string& out) {
  Choice choices[2];
  int n = Choices(look, choices);
  int best = 0;
  Selection bestSel = Select(choices[0].fg, choices[0].bg);
  for (int i = 1; i < n; ++i) {
    Selection sel = Select(choices[i].fg, choices[i].bg);
    if (sel.sgr.size() < bestSel.sgr.size()) {
      best = i;
      bestSel = std::move(sel);
    }
  }
  out += bestSel.sgr;
  fg_ = bestSel.fg;
  bg_ = bestSel.bg;
  AppendCp437(choices[best].glyph, utf8_, out);
  ++cellsWritten_;
}

// A cell the cursor passes over can be written again as it is for one byte
// (one character) when the colours it needs are selected.
bool CellWriter::FreeToRewrite(int cell) const {
  Choice choices[2];
  int n = Choices(shown_[size_t(cell)], choices);
  for (int i = 0; i < n; ++i) {
    if (Select(choices[i].fg, choices[i].bg).sgr.empty()) return true;
  }
  return false;
}

void CellWriter::MoveTo(int cell, std::string& out) {
  if (cursor_ == cell) return;
  const int row = cell / kColumns, column = cell % kColumns;
  if (cursor_ >= 0 && cursor_ / kColumns == row && cursor_ < cell) {
    int gap = cell - cursor_;
    bool rewrite = gap <= 2;
    for (int k = cursor_; rewrite && k < cell; ++k) rewrite = FreeToRewrite(k);
    if (rewrite) {
      for (int k = cursor_; k < cell; ++k) Write(shown_[size_t(k)], out);
    } else {
      out += "\x1b[";
      if (gap > 1) AppendNumber(out, unsigned(gap));
      out += 'C';
    }
  } else {
    out += "\x1b[";
    if (row > 0 || column > 0) AppendNumber(out, unsigned(row + 1));
    if (column > 0) {
      out += ';';
      AppendNumber(out, unsigned(column + 1));
    }
    out += 'H';
  }
  cursor_ = cell;
}

bool CellWriter::Update(const std::array<Look, kCells>& target, size_t budget, std::string& out) {
  const size_t start = out.size();
  if (!valid_) Clear(out);
  // A code page 437 terminal may scroll when its last cell is written, as
  // ANSI.SYS did: that cell stays black.
  const int cells = utf8_ ? kCells : kCells - 1;
  const int from = resume_ < cells ? resume_ : 0;
  for (int n = 0; n < cells; ++n) {
    const int cell = (from + n) % cells;
    if (target[size_t(cell)] == shown_[size_t(cell)]) continue;
    if (out.size() - start >= budget) {
      resume_ = cell;
      return false;
    }
    MoveTo(cell, out);
    Write(target[size_t(cell)], out);
    shown_[size_t(cell)] = target[size_t(cell)];
    // Past the last column, terminals differ on where the cursor is.
    cursor_ = (cell + 1) % kColumns == 0 ? -1 : cell + 1;
  }
  resume_ = 0;
  return true;
}

void CellWriter::Repaint(std::string& out) {
  const int cell = cursor_ >= 0 ? cursor_ : 0;
  cursor_ = -1;
  MoveTo(cell, out);
}

void CellWriter::Leave(std::string& out) {
  out += "\x1b[0m\x1b[?25h";
  fg_ = bg_ = -1;
  valid_ = false;
}

DoorScreen::DoorScreen(Colours colours) : colours_(colours), writer_(colours), nearest_(VgaTextColours()) {}

void DoorScreen::Invalidate() {
  writer_.Invalidate();
  slots_.Forget();
}

void DoorScreen::SetFrame(const FrameView& frame) {
  switch (colours_) {
    case Colours::TrueColour:
      AverageHalves(frame, halves_);
      for (int cell = 0; cell < kCells; ++cell) {
        int row = cell / kColumns, column = cell % kColumns;
        uint32_t top = Pack(halves_[size_t(2 * row * kColumns + column)]);
        uint32_t bottom = Pack(halves_[size_t((2 * row + 1) * kColumns + column)]);
        target_[size_t(cell)] = Look{top, bottom, 0};
      }
      break;
    case Colours::Palette:
      MajorityHalves(frame, majority_);
      if (slots_.Assign(frame, majority_)) {
        slots_.Looks(majority_, target_);
        break;
      }
      slots_.UseTextColours();
      [[fallthrough]];
    case Colours::Bbs16:
      AverageHalves(frame, halves_);
      for (int cell = 0; cell < kCells; ++cell) {
        int row = cell / kColumns, column = cell % kColumns;
        target_[size_t(cell)] = nearest_.Pick(halves_[size_t(2 * row * kColumns + column)],
                                              halves_[size_t((2 * row + 1) * kColumns + column)]);
      }
      break;
  }
}

bool DoorScreen::Send(size_t budget, std::string& out) {
  const size_t start = out.size();
  bool recoloured = false;
  bool colours = true;
  if (colours_ == Colours::Palette) {
    colours = slots_.AppendChanges(out, budget);
    recoloured = out.size() > start;
    paletteUsed_ = true;
  }
  size_t used = out.size() - start;
  const bool done = writer_.Update(target_, budget > used ? budget - used : 0, out) && colours;
  // xterm takes the new colours at once but draws them only when something
  // else is drawn: a fade, which changes no cell, would stay on its first
  // frame. A cursor move after the changes makes every terminal show them.
  if (recoloured) writer_.Repaint(out);
  return done;
}

void DoorScreen::Leave(std::string& out) {
  if (paletteUsed_) SlotPalette::AppendRestore(out);
  paletteUsed_ = false;
  writer_.Leave(out);
  slots_.Forget();
}

}  // namespace yex::door
