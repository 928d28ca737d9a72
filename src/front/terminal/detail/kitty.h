// The frame as one image of the kitty graphics protocol (kitty, WezTerm,
// Ghostty, Konsole): at the terminal's own pixels, 8-bit RGB compressed with
// zlib, placed once and then edited in place, a rectangle for each run of
// rows that changed; or, for a terminal that draws no edits in place
// (Konsole), replaced whole, the old image deleted with its data first. One
// image id, so that the terminal never stores more than the one image, and
// that image deleted at the end. Inside tmux, each command (and the cursor
// move before a placement, offset by the pane's place) is wrapped for tmux
// to pass it on.
#ifndef YEX_FRONT_TERMINAL_DETAIL_KITTY_H
#define YEX_FRONT_TERMINAL_DETAIL_KITTY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "front/terminal/detail/renderer.h"

namespace yex::term {

// "YEX1": an id no other program is likely to have chosen.
#define YEX_KITTY_IMAGE_ID "1497716785"
inline constexpr uint32_t kKittyImageId = 0x59455831u;
static_assert(kKittyImageId == 1497716785u);

// The image deleted, with its data: sent before leaving the graphics
// screen too (inside tmux, wrapped for it to pass on).
inline constexpr char kKittyDelete[] = "\x1b_Gq=2,a=d,d=I,i=" YEX_KITTY_IMAGE_ID "\x1b\\";
inline constexpr char kKittyDeleteInTmux[] = "\x1bPtmux;\x1b\x1b_Gq=2,a=d,d=I,i=" YEX_KITTY_IMAGE_ID "\x1b\x1b\\\x1b\\";

// What is sent at the end (and before leaving the graphics screen): the
// image deleted with its data; first, where the terminal may keep a deleted
// image's data (Konsole 22.12 does, and places it again by its id), the
// image under the same id made one transparent pixel. Wrapped for tmux to
// pass on where `tmux`.
std::string KittyDeleteAtEnd(bool tmux, bool blankFirst);

// Base64 as the protocol takes it (RFC 4648, padded).
void AppendBase64(const uint8_t* data, size_t size, std::string& out);

class KittyRenderer final : public PixelRenderer {
 public:
  using PixelRenderer::PixelRenderer;
  // Every changed frame sent as a whole image, or as edits in place.
  void SetWhole(bool whole) { whole_ = whole; }
  // Wrapped for tmux, in a pane whose top-left cell is (top, left) of the
  // terminal around it.
  void SetTmux(bool wrapped, int paneTop = 0, int paneLeft = 0) {
    tmux_ = wrapped;
    paneTop_ = paneTop;
    paneLeft_ = paneLeft;
  }

 protected:
  void Encode(const FrameView& frame, const Changes& changed, bool whole, std::string& out) override;

 private:
  struct Rect {
    int x, y, width, height;
  };
  void Place(const FrameView& frame, std::string& out);
  void Edit(const FrameView& frame, const Rect& rect, std::string& out);
  // The rectangle just packed, as one edit.
  void EditPacked(const Rect& rect, std::string& out);
  // The rectangle's pixels, compressed and in chunks after `keys`.
  void Transmit(const std::string& keys, std::string& out);
  void Pack(const FrameView& frame, const Rect& rect);
  // One command (or cursor move and command) to `out`, wrapped for tmux.
  void Emit(const std::string& sequence, std::string& out) const;

  uint32_t rgb_[256] = {};
  bool placed_ = false;
  bool whole_ = false;
  bool tmux_ = false;
  int paneTop_ = 0, paneLeft_ = 0;
  std::string command_;
  std::vector<uint8_t> pixels_, packed_;
  std::string base64_;
};

}  // namespace yex::term

#endif
