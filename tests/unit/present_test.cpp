// Presentation: every path this processor can take turns a frame into the
// same pixels, the colour of each index's table entry at 8 bits a level.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "render/present.h"

namespace {

struct Frame {
  const char* name;
  std::vector<uint8_t> pixels, palette;
  bool blanked;
};

// Every index in every place of a 64-pixel step (the widest path looks 64 up
// at once and puts them back in order), levels with their two unused bits
// set, and the screen blanked. Two frames in a row share a table, which the
// paths that look pixels up in pairs then use as it is.
std::vector<Frame> Frames() {
  std::mt19937 random(7);
  std::vector<Frame> frames;
  auto make = [&](const char* name, auto pixel, auto level, bool blanked) {
    Frame f{name, std::vector<uint8_t>(yex::kFrameBytes), std::vector<uint8_t>(yex::kPaletteBytes), blanked};
    for (int i = 0; i < yex::kFrameBytes; ++i) f.pixels[size_t(i)] = uint8_t(pixel(i));
    for (int i = 0; i < yex::kPaletteBytes; ++i) f.palette[size_t(i)] = uint8_t(level(i));
    frames.push_back(std::move(f));
  };
  make(
      "indices in order", [](int i) { return i; }, [](int i) { return i % 64; }, false);
  make(
      "random indices, the same table", [&](int) { return random(); }, [](int i) { return i % 64; }, false);
  make(
      "indices shifted by their step", [](int i) { return i + i / 64; }, [](int i) { return 63 - i % 64; }, false);
  make(
      "random", [&](int) { return random(); }, [&](int) { return random() % 64; }, false);
  make(
      "unused level bits set", [&](int) { return random(); }, [&](int) { return random(); }, false);
  make(
      "blanked", [&](int) { return random(); }, [&](int) { return random() % 64; }, true);
  return frames;
}

uint32_t Expected(const Frame& f, int i) {
  if (f.blanked) return 0xFF000000u;
  const uint8_t* c = f.palette.data() + 3 * f.pixels[size_t(i)];
  return 0xFF000000u | uint32_t(yex::Level8(c[0])) << 16 | uint32_t(yex::Level8(c[1])) << 8 | yex::Level8(c[2]);
}

TEST(Present, EveryPathGivesTheTableColours) {
  std::vector<yex::PresentPath> paths = yex::PresentPaths();
  ASSERT_EQ(paths.front(), yex::PresentPath::Plain);
  EXPECT_EQ(yex::ChosenPresentPath(), paths.back());
  for (const Frame& f : Frames()) {
    yex::FrameView view{f.pixels.data(), f.palette.data(), f.blanked};
    // A frame's table met for the first time, then again: looked up alone,
    // then by the pairs made from it, then by the pairs kept.
    for (yex::PresentPath path : paths) {
      for (int time = 1; time <= 3; ++time) {
        SCOPED_TRACE(std::string(f.name) + ", " + yex::PresentPathName(path) + ", time " + std::to_string(time));
        std::vector<uint32_t> out(yex::kFrameBytes, 0x12345678u);
        yex::PresentFrameWith(path, view, out.data());
        int wrong = 0;
        for (int i = 0; i < yex::kFrameBytes && wrong < 3; ++i) {
          if (out[size_t(i)] != Expected(f, i)) {
            ADD_FAILURE() << "pixel " << i << ": " << std::hex << out[size_t(i)] << " instead of " << Expected(f, i);
            ++wrong;
          }
        }
      }
    }
  }
}

// Away from x86 (an ARM board) the plain C++ path is the only one, and the
// one taken.
TEST(Present, OffX86OnlyThePlainPathIsTaken) {
#if defined(__x86_64__) || defined(__i386__)
  GTEST_SKIP() << "an x86 processor: its own paths are held above";
#else
  EXPECT_EQ(yex::PresentPaths(), std::vector<yex::PresentPath>{yex::PresentPath::Plain});
  EXPECT_EQ(yex::ChosenPresentPath(), yex::PresentPath::Plain);
#endif
}

}  // namespace
