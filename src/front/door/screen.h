// The caller's 80x25 screen during the graphics: what it shows, and the
// bytes that bring it to a new frame.
//
// Only cells that differ from what the terminal shows are sent, and no more
// of them at a time than the line can take: an update stops once its byte
// budget is spent (a cell is never cut) and the next one carries on from
// there with the newest frame, so that a slow line shows the screen filling
// in and never falls behind by more than one budget.
#ifndef YEX_FRONT_DOOR_SCREEN_H
#define YEX_FRONT_DOOR_SCREEN_H

#include <array>
#include <cstdint>
#include <string>

#include "front/door/detail/colours.h"
#include "front/door/detail/slots.h"
#include "pc/machine.h"

namespace yex::door {

// How the caller's terminal takes colours and characters.
enum class Colours : uint8_t {
  Bbs16,       // the 16 colours as they are, code page 437
  Palette,     // code page 437, and 16 colour slots the door sets (OSC 4)
  TrueColour,  // UTF-8 and 24-bit colour
};

// Looks as bytes: cursor moves over the cells that stay, SGR codes where the
// colours change, the glyph that needs the fewest of them.
class CellWriter {
 public:
  explicit CellWriter(Colours colours);

  // The terminal's screen is not known: the next update clears it.
  void Invalidate() { valid_ = false; }
  // Appends the changes toward `target` until `budget` bytes are used;
  // true once the terminal shows all of it.
  bool Update(const std::array<Look, kCells>& target, size_t budget, std::string& out);
  // The cursor moved (to where it is, or home), in the absolute form:
  // something every terminal draws the screen again for.
  void Repaint(std::string& out);
  // Cells written since the start.
  uint64_t cellsWritten() const { return cellsWritten_; }
  // The default colours and the cursor back.
  void Leave(std::string& out);

 private:
  struct Choice {
    uint8_t glyph;
    int64_t fg, bg;  // -1: whatever the terminal has
  };
  void Clear(std::string& out);
  bool Writable(uint32_t colour) const { return trueColour_ || IsBackground(colour); }
  int Choices(const Look& look, Choice* choices) const;
  struct Selection {
    std::string sgr;
    int64_t fg, bg;
  };
  Selection Select(int64_t fg, int64_t bg) const;
  void Write(const Look& look, std::string& out);
  void MoveTo(int cell, std::string& out);
  bool FreeToRewrite(int cell) const;

  bool utf8_, trueColour_;
  bool valid_ = false;
  std::array<Look, kCells> shown_{};
  int64_t fg_ = -1, bg_ = -1;  // the colours the terminal has selected, -1 unknown
  int cursor_ = -1;            // the cell under the cursor, -1 unknown
  int resume_ = 0;             // where the last update stopped
  uint64_t cellsWritten_ = 0;
};

// Frames to the caller's screen in one of the three ways.
class DoorScreen {
 public:
  explicit DoorScreen(Colours colours);

  // The terminal's screen is not known: the next Send clears it.
  void Invalidate();
  // The frame the screen is to show from now on.
  void SetFrame(const FrameView& frame);
  // Appends bytes toward that frame, about `budget` of them; true once all
  // of it is shown.
  bool Send(size_t budget, std::string& out);
  // The graphics end: the terminal's own colours back, the default
  // colours, the cursor shown.
  void Leave(std::string& out);

  uint64_t cellsWritten() const { return writer_.cellsWritten(); }
  const std::array<Look, kCells>& target() const { return target_; }

 private:
  Colours colours_;
  CellWriter writer_;
  NearestLooks nearest_;
  SlotPalette slots_;
  bool paletteUsed_ = false;
  std::array<Rgb, kHalves> halves_{};
  std::array<uint8_t, kHalves> majority_{};
  std::array<Look, kCells> target_{};
};

}  // namespace yex::door

#endif
