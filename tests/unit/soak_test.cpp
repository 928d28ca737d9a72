// Long runs on the virtual clock: three whole cycles of the trail's path and
// two of the wave's phase, through its wrap at 32,767. Every cycle must
// repeat the one before it exactly, and nothing may allocate while the
// frames run.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "effects/trail.h"
#include "effects/wave.h"
#include "pc/frame.h"
#include "pc/machine.h"
#include "intro/intro.h"
#include "runtime/runtime.h"
#include "vga/buffers.h"

// Every allocation through operator new in this program is counted.
namespace {
std::atomic<long> g_allocations{0};
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kTrailCycle = 15000;
constexpr int kWaveCycle = 16384;

struct Position {
  int16_t shift, x, y;
  bool operator==(const Position&) const = default;
};

uint64_t FrameDigest() { return yex::Checksum(DisplayMemory, ScreenBytes); }

TEST(Soak, TrailRepeatsEveryCycleAndAllocatesNothing) {
  yex::Machine machine(yex::MakeVirtualClock(), yex::MachineConfig{});
  std::vector<Position> first(kTrailCycle);
  std::vector<uint8_t> before, afterOne, afterTwo, afterThree;
  before.reserve(ScreenBytes);
  afterOne.reserve(ScreenBytes);
  afterTwo.reserve(ScreenBytes);
  afterThree.reserve(ScreenBytes);
  long allocations = -1;
  uint32_t heapAfterSetUp = 0;
  int mismatches = 0;
  machine.RunWith([&] {
    RuntimeStartUp();
    ForcedEffect = FindEffect("trail");
    IntroStart();
    TrailSetUp();
    heapAfterSetUp = machine.HeapFree();
    before.assign(DisplayMemory, DisplayMemory + ScreenBytes);
    long start = g_allocations;
    for (int cycle = 0; cycle < 3; ++cycle) {
      for (int n = 0; n < kTrailCycle; ++n) {
        TrailFrame();
        Position p{AmplitudeShift, BlockX, BlockY};
        if (cycle == 0) {
          first[n] = p;
        } else if (!(p == first[n])) {
          ++mismatches;
        }
      }
      std::vector<uint8_t>& after = cycle == 0 ? afterOne : cycle == 1 ? afterTwo : afterThree;
      after.assign(DisplayMemory, DisplayMemory + ScreenBytes);
    }
    allocations = g_allocations - start;
    ForcedEffect = -1;
  });
  EXPECT_EQ(0, mismatches) << "the path differs from the first cycle";
  // Frames 7,500 and 15,000 of each cycle, where the counters reset.
  EXPECT_EQ((Position{-2, 148, 175}), first[7499]);
  EXPECT_EQ((Position{0, 148, 177}), first[14999]);
  EXPECT_EQ((Position{0, 164, 177}), first[0]);
  // Each cycle adds the same increments to every pixel (modulo 256).
  int unequal = 0;
  for (int i = 0; i < ScreenBytes; ++i) {
    uint8_t gain = uint8_t(afterOne[i] - before[i]);
    unequal += uint8_t(afterTwo[i] - afterOne[i]) != gain;
    unequal += uint8_t(afterThree[i] - afterTwo[i]) != gain;
  }
  EXPECT_EQ(0, unequal) << "pixels whose gain over a cycle changed";
  EXPECT_EQ(0, allocations) << "allocations while the frames ran";
  EXPECT_EQ(heapAfterSetUp, machine.HeapFree());
}

// S of a row as the effect defines it, with the phase taken as it wraps or,
// for contrast, as it would run on without wrapping.
int WaveSumOf(double phase, int y) {
  double s = (20.0 * std::sin(phase / 20.0) + 25.0 * std::sin(y / 30.0)) + 30.0 * std::sin(phase / 40.0);
  return int(s < 0 ? -std::floor(-s + 0.5) : std::floor(s + 0.5));
}

// The far end of the colour-32 line of a row: A + 160 + h2.
int Colour32End(int s) {
  int a = int(std::lround(s / 0.7));
  int h2 = (s / 2) / 2;
  return a + 160 + h2;
}

TEST(Soak, WaveRepeatsEveryPhaseCycleAndCrossesTheWrap) {
  yex::Machine machine(yex::MakeVirtualClock(), yex::MachineConfig{});
  std::vector<uint64_t> digests(kWaveCycle);
  std::vector<int16_t> phaseBefore(2 * kWaveCycle);
  std::vector<uint8_t> frame8143;
  frame8143.reserve(ScreenBytes);
  long allocations = -1;
  int mismatches = 0;
  machine.RunWith([&] {
    RuntimeStartUp();
    ForcedEffect = FindEffect("wave");
    IntroStart();
    WaveSetUp();
    long start = g_allocations;
    for (int n = 1; n <= 2 * kWaveCycle; ++n) {
      phaseBefore[n - 1] = WavePhase;
      WaveFrame();
      if (n == 8143) frame8143.assign(DisplayMemory, DisplayMemory + ScreenBytes);
      uint64_t d = FrameDigest();
      if (n <= kWaveCycle) {
        digests[n - 1] = d;
      } else if (n >= kWaveCycle + 2 && d != digests[n - 1 - kWaveCycle]) {
        // Frame 16,385 follows a different PreviousHalf from frame 1's 0.
        ++mismatches;
      }
    }
    allocations = g_allocations - start;
    ForcedEffect = -1;
  });
  EXPECT_EQ(0, mismatches) << "frames of the second cycle that differ from the first";
  EXPECT_EQ(0, allocations) << "allocations while the frames ran";
  // The phase advances 4 a frame and wraps: 32,764 is followed by -32,768.
  for (int n = 1; n <= 2 * kWaveCycle; ++n) {
    ASSERT_EQ(int16_t(4 * (n - 1)), phaseBefore[n - 1]) << "frame " << n;
  }
  EXPECT_EQ(32764, phaseBefore[8191]);
  EXPECT_EQ(-32768, phaseBefore[8192]);
  EXPECT_EQ(-32764, phaseBefore[8193]);
  // Frame 8,143: row 198 uses phase 32,767 and row 199 phase -32,768. Below
  // the picture each row's colour-32 line ends where its S puts it.
  ASSERT_EQ(32568, phaseBefore[8142]);
  int wrapped199 = WaveSumOf(-32768, 199), unwrapped199 = WaveSumOf(32768, 199);
  ASSERT_NE(Colour32End(wrapped199), Colour32End(unwrapped199)) << "the check could not tell the two apart";
  int s198 = WaveSumOf(32767, 198);
  auto at = [&](int x, int y) { return frame8143[y * 320 + x]; };
  if ((s198 / 2) / 2 != 0) {
    EXPECT_EQ(32, at(Colour32End(s198), 198));
  }
  if ((wrapped199 / 2) / 2 != 0) {
    EXPECT_EQ(32, at(Colour32End(wrapped199), 199));
  }
  EXPECT_NE(32, at(Colour32End(unwrapped199), 199));
}

}  // namespace
