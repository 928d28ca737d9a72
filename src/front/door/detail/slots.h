// For a caller whose terminal can set its 16 colours (OSC 4), the frame's
// own colours in them, as the VGA's colour table holds them: each half cell
// shows the palette entry most of its pixels have, each entry in use gets a
// colour slot of the terminal, and a fade changes the slots' colours and no
// cell, as it changed the VGA's table and no pixel. Everything but the
// slots' colours is worked out from the pixels alone.
//
// A frame with more distinct colours than 16 slots can hold (the trail's
// gradient) is shown in the 16 text colours, set in the slots, by the
// nearest looks. ANSI-BBS gives the background only slots 0..7, so the
// colours that most often meet another in a cell get those.
#ifndef YEX_FRONT_DOOR_DETAIL_SLOTS_H
#define YEX_FRONT_DOOR_DETAIL_SLOTS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "front/door/detail/colours.h"

namespace yex::door {

// The palette entry that most of each half cell's 16 pixels have (the
// lowest of those that tie).
void MajorityHalves(const FrameView& frame, std::array<uint8_t, kHalves>& majority);

class SlotPalette {
 public:
  SlotPalette();

  // The slots for this frame; false when its colours do not fit in them.
  bool Assign(const FrameView& frame, const std::array<uint8_t, kHalves>& majority);
  // This frame's looks, in slot numbers, after Assign.
  void Looks(const std::array<uint8_t, kHalves>& majority, std::array<Look, kCells>& looks) const;
  // The 16 text colours in the slots, for a frame that did not fit.
  void UseTextColours();

  // OSC 4 for each slot whose colour the terminal does not have yet, until
  // `budget` bytes are used (a change is never cut); the next call carries
  // on from there with the newest colours, so that a fade on a slow line
  // drops the steps it has no time for. True once the terminal has them all.
  bool AppendChanges(std::string& out, size_t budget = SIZE_MAX);
  // OSC 104: the terminal's own colours back.
  static void AppendRestore(std::string& out);
  // The terminal's colours are not known (a new screen).
  void Forget();

  const std::array<Rgb, 16>& colours() const { return colour_; }

 private:
  // The entries a frame uses, in groups of one colour when there are more
  // than 16 of them, and how often two groups meet in a cell.
  struct Groups {
    std::array<int, 256> usage{};     // the half cells that show each entry
    std::array<int, 256> leaderOf{};  // each entry's group, by the group's first entry
    std::array<int, 256> position{};  // each leader's place in `leaders`
    std::vector<int> leaders;
    std::array<std::array<int, 16>, 16> pairs{};
  };
  static bool Group(const FrameView& frame, const std::array<uint8_t, kHalves>& majority, Groups& groups);
  std::vector<bool> PickBackgrounds(const Groups& groups) const;
  void PlaceSlots(const Groups& groups, const std::vector<bool>& background);
  void FindPartners(const Groups& groups);

  std::array<int16_t, 256> slotOf_{};           // the slot each palette entry shows in, -1 none
  std::array<int16_t, 16> leaderOf_{};          // the palette entry each slot is kept for, -1 none
  std::array<Rgb, 16> colour_{};                // what each slot is to show
  std::array<std::optional<Rgb>, 16> shown_{};  // what the terminal's slots show
  std::array<int, 16> usage_{};                 // the half cells each slot shows
  std::array<int8_t, 16> partner_{};            // for a bright slot, the background slot that stands in for it
  int resume_ = 0;                              // the slot where the last changes stopped
};

// The terminal's colour number (ANSI order: red 1, blue 4) of a slot or
// text colour in the PC's order (blue 1, red 4).
inline int AnsiNumber(uint32_t pc) { return int(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8)); }

}  // namespace yex::door

#endif
