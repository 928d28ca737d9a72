// A frame kept past the retrace that showed it, and the checksum the frame
// logs and tests compare frames and colour tables by.
#ifndef YEX_PC_FRAME_H
#define YEX_PC_FRAME_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pc/machine.h"

namespace yex {

// One state of the screen as a retrace scans it out.
struct FrameCopy {
  std::array<uint8_t, kFrameBytes> pixels{};
  std::array<uint8_t, kPaletteBytes> palette{};
  bool blanked = true;

  bool Same(const FrameView& v) const {
    return blanked == v.blanked && std::memcmp(palette.data(), v.palette, kPaletteBytes) == 0 &&
           std::memcmp(pixels.data(), v.pixels, kFrameBytes) == 0;
  }
  void Take(const FrameView& v) {
    std::memcpy(pixels.data(), v.pixels, kFrameBytes);
    std::memcpy(palette.data(), v.palette, kPaletteBytes);
    blanked = v.blanked;
  }
  FrameView View() const { return FrameView{pixels.data(), palette.data(), blanked}; }
};

// 64-bit FNV-1a.
inline uint64_t Checksum(const uint8_t* p, size_t n) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace yex

#endif
