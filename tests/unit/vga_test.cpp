// The adapter model, screen buffers, the colour table and the fades.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "runtime/platform.h"
#include "runtime/runtime.h"
#include "test_support.h"
#include "pc/adapter.h"
#include "vga/buffers.h"
#include "vga/palette.h"

using yextest::RunInGraphics;

namespace {

// Reads the model's table directly rather than through the DAC ports, so a check does not disturb
// the port's index. Entries are three bytes apart: entry 255 is bytes 765 to 767.
std::array<uint8_t, 3> Entry(int i) {
  const uint8_t* p = model::TheAdapter.palette + 3 * i;
  return {p[0], p[1], p[2]};
}

TEST(Adapter, ModeSetClearsFrameAndLoadsDefaultTable) {
  RunInGraphics([] {
    // A pixel and a colour are dirtied first, so that the values checked below can only come from
    // the mode set.
    DisplayMemory[100] = 9;
    SetColor(15, 1, 2, 3);
    SetGraphicsMode();
    EXPECT_EQ(DisplayMemory[100], 0);
    EXPECT_EQ(Entry(15), (std::array<uint8_t, 3>{63, 63, 63}));
    EXPECT_EQ(Entry(1), (std::array<uint8_t, 3>{0, 0, 42}));
    // Entry 6 is brown: its green is half of 42, where a plain dark yellow would have 42, 42, 0.
    EXPECT_EQ(Entry(6), (std::array<uint8_t, 3>{42, 21, 0}));
    EXPECT_EQ(Entry(255), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_FALSE(model::AdapterBlanked());
  });
}

TEST(Adapter, DacKeepsSixBitsAndAdvancesAfterThreeComponents) {
  RunInGraphics([] {
    // The index is set once for six bytes. The first three fill entry 40, and the third moves the
    // index on, so the rest land in entry 41.
    PortOut(DacWriteIndexPort, 40);
    // Only the low six bits stay: 0x41 becomes 1, 0x82 becomes 2 and 0xFF becomes 63.
    for (uint8_t v : {0x41, 0x82, 0xFF, 1, 2, 3}) PortOut(DacDataPort, v);
    EXPECT_EQ(Entry(40), (std::array<uint8_t, 3>{0x01, 0x02, 0x3F}));
    EXPECT_EQ(Entry(41), (std::array<uint8_t, 3>{1, 2, 3}));
    PortOut(DacReadIndexPort, 40);
    std::vector<uint8_t> read;
    for (int i = 0; i < 6; ++i) read.push_back(PortIn(DacDataPort));
    EXPECT_EQ(read, (std::vector<uint8_t>{1, 2, 63, 1, 2, 3}));
  });
}

TEST(Adapter, BlankingKeepsTheOtherClockingBits) {
  RunInGraphics([] {
    // Bits 0 and 3 stand for the settings that must survive. Blanking sets bit 5, 0x09 | 0x20 =
    // 0x29, and the second call must find it set and leave it so; toggling would give 0x09 again.
    model::TheAdapter.sequencer[1] = 0x09;
    BlankDisplay();
    BlankDisplay();
    EXPECT_TRUE(model::AdapterBlanked());
    EXPECT_EQ(model::TheAdapter.sequencer[1], 0x29);
    EXPECT_TRUE(model::TheAdapter.interruptsEnabled);
    UnblankDisplay();
    EXPECT_FALSE(model::AdapterBlanked());
    EXPECT_EQ(model::TheAdapter.sequencer[1], 0x09);
    // The frame and the colour table stay writable while blank.
    BlankDisplay();
    SetColor(3, 4, 5, 6);
    DisplayMemory[7] = 8;
    EXPECT_EQ(Entry(3), (std::array<uint8_t, 3>{4, 5, 6}));
    EXPECT_EQ(model::TheAdapter.frame[7], 8);
  });
}

TEST(Buffers, PixelAddressesWrapIntoNeighbouringRows) {
  struct Case {
    int16_t x, y;
    int address;
  };
  // The address is y * 320 + x with no clipping of x by itself, so column 320 of row 5 is 1920,
  // the start of row 6, and column -1 of row 5 is 1599, the end of row 4.
  const Case cases[] = {
      {0, 0, 0}, {319, 0, 319}, {0, 1, 320}, {319, 199, 63999}, {320, 5, 6 * 320}, {-1, 5, 4 * 320 + 319},
  };
  RunInGraphics([&] {
    for (const Case& c : cases) {
      // Cleared for each case, so that a 77 found below was written by this case.
      ClearBuffer(DisplayMemory);
      PutPixel(c.x, c.y, 77, DisplayMemory);
      EXPECT_EQ(DisplayMemory[c.address], 77) << c.x << "," << c.y;
      EXPECT_EQ(GetPixel(c.x, c.y, DisplayMemory), 77);
    }
  });
}

TEST(Buffers, AccessOutsideTheBufferChangesNothing) {
  RunInGraphics([] {
    AllocateOffscreenBuffers();
    std::memset(Offscreen1, 5, ScreenBytes);
    // The second buffer's first bytes are kept as well, so that a write straying past the first
    // buffer into them would show.
    std::vector<uint8_t> heapBefore(Offscreen2, Offscreen2 + 16);
    PutPixel(10, -1, 9, Offscreen1);   // address 65,226
    PutPixel(10, 200, 9, Offscreen1);  // address 64,010
    // The buffer holds 5 throughout, so 0 is the answer for an address outside it and not a byte
    // read from it.
    EXPECT_EQ(GetPixel(10, -1, Offscreen1), 0);
    EXPECT_EQ(std::vector<uint8_t>(Offscreen2, Offscreen2 + 16), heapBefore);
    for (int i = 0; i < ScreenBytes; ++i) ASSERT_EQ(Offscreen1[i], 5);
  });
}

TEST(Buffers, ClearCopyAndShowLeaveTheSourceAlone) {
  RunInGraphics([] {
    AllocateOffscreenBuffers();
    // 13 is odd, so the pattern repeats only every 256 bytes, and a copy shifted by a few bytes
    // would not match.
    for (int i = 0; i < ScreenBytes; ++i) DisplayMemory[i] = uint8_t(i * 13);
    CopyScreen(DisplayMemory, Offscreen2);
    ClearBuffer(DisplayMemory);
    for (int i = 0; i < ScreenBytes; i += 997)
      EXPECT_EQ(GetPixel(int16_t(i % 320), int16_t(i / 320), DisplayMemory), 0);
    CopyScreen(Offscreen2, DisplayMemory);
    for (int i = 0; i < ScreenBytes; ++i) ASSERT_EQ(DisplayMemory[i], uint8_t(i * 13));
    std::memset(Offscreen1, 4, ScreenBytes);
    ShowOffscreen1();
    EXPECT_EQ(DisplayMemory[0], 4);
    EXPECT_EQ(DisplayMemory[63999], 4);
    EXPECT_EQ(Offscreen1[63999], 4);
    // Byte 1 of the pattern, 1 * 13, is still there: showing the first buffer did not touch the
    // second.
    EXPECT_EQ(Offscreen2[1], 13);
  });
}

// Counts retrace waits by watching the virtual clock.
uint64_t RetraceNumber() { return yex::Machine::Current().Now() / yex::kTicksPerRetrace; }

TEST(Palette, FadeToBlackOnBlackMakesSixtyFourStepsAndStaysBlack) {
  RunInGraphics([] {
    for (int i = 0; i < 256; ++i) SetColor(uint8_t(i), 0, 0, 0);
    uint64_t before = RetraceNumber();
    // The argument is the delay in milliseconds after each step; with 0 the retraces alone set the
    // pace.
    FadeToBlack(0);
    EXPECT_EQ(RetraceNumber() - before, 64u);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(model::TheAdapter.palette[i], 0);
  });
}

TEST(Palette, FadeFromWhiteReachesTheSnapshotAndLevelsNeverPassTheirTarget) {
  RunInGraphics([] {
    // Red and green run in opposite directions through 0 to 63, so the distances from white cover
    // every length from 0 to 63 steps. Entry 200 gets 8, 55, 63.
    for (int i = 0; i < 256; ++i) SetColor(uint8_t(i), uint8_t(i % 64), uint8_t(63 - i % 64), 63);
    SavePalette1();
    std::vector<uint8_t> target(SavedPalette1, SavedPalette1 + 768);
    SetAllWhite();
    // Watch every step: each level moves by one toward its target.
    struct Watch : yex::FrameSink {
      // Each table is copied, since the steps are compared with one another after the fade is
      // over.
      std::vector<std::vector<uint8_t>> steps;
      void OnRetrace(uint64_t, const yex::FrameView& f) override { steps.emplace_back(f.palette, f.palette + 768); }
    } watch;
    yex::Machine::Current().AddFrameSink(&watch);
    FadeToSaved1(0);
    EXPECT_EQ(std::vector<uint8_t>(model::TheAdapter.palette, model::TheAdapter.palette + 768), target);
    // A level going from 63 down to 0 by ones needs 63 steps, so fewer tables would mean a jump.
    ASSERT_GE(watch.steps.size(), 63u);
    for (size_t s = 1; s < watch.steps.size(); ++s) {
      for (int i = 0; i < 768; ++i) {
        int prev = watch.steps[s - 1][i], now = watch.steps[s][i], t = target[i];
        ASSERT_LE(std::abs(now - prev), 1);
        // Without this, a level that swung one past its target and back would still pass the check
        // on step size.
        if (prev == t) {
          ASSERT_EQ(now, t) << "a level at its target moved";
        }
        ASSERT_LE(now, 63);
      }
    }
    // The blue levels started at their target (63) and never moved.
    for (const auto& step : watch.steps) ASSERT_EQ(step[3 * 200 + 2], 63);
  });
}

TEST(Palette, FadeTowardTheCurrentTableChangesNothingInSixtyFourSteps) {
  RunInGraphics([] {
    SavePalette2();
    std::vector<uint8_t> before(model::TheAdapter.palette, model::TheAdapter.palette + 768);
    uint64_t start = RetraceNumber();
    // Every level is already at its target, yet the fade still takes its full time: its length
    // does not depend on the colours.
    FadeToSaved2(0);
    EXPECT_EQ(RetraceNumber() - start, 64u);
    EXPECT_EQ(std::vector<uint8_t>(model::TheAdapter.palette, model::TheAdapter.palette + 768), before);
  });
}

TEST(Palette, SnapshotsAreSeparate) {
  RunInGraphics([] {
    SetColor(0, 1, 2, 3);
    SavePalette1();
    SetColor(0, 4, 5, 6);
    SavePalette2();
    EXPECT_EQ(SavedPalette1[0], 1);
    EXPECT_EQ(SavedPalette2[0], 4);
    SetColor(255, 9, 9, 9);
    SavePalette1();
    EXPECT_EQ(SavedPalette1[765], 9);
    // Entry 255 is black in the default table, and the second snapshot was taken before it was set
    // to 9.
    EXPECT_EQ(SavedPalette2[765], 0);
    EXPECT_EQ(SavedPalette2[0], 4);
  });
}

TEST(Palette, FadeStepsFollowTheRetracesAndTheDelay) {
  RunInGraphics([] {
    yex::Machine& m = yex::Machine::Current();
    FadeToBlack(1);
    // Each step: the next retrace, 25 ticks of the read that saw it, 1 ms.
    uint64_t t = m.Now();
    // The read and the delay count once, not 64 times, because each step's wait for the next
    // retrace absorbs those of the step before.
    EXPECT_EQ(t, 64 * yex::kTicksPerRetrace + yex::kPortReadTicks + yex::kTicksPerMs);
  });
}

TEST(Palette, RetraceWaitDuringARetraceWaitsForTheNextOne) {
  RunInGraphics([] {
    yex::Machine& m = yex::Machine::Current();
    WaitVerticalRetrace();
    uint64_t first = m.Now();
    EXPECT_EQ(first, yex::kTicksPerRetrace + yex::kPortReadTicks);
    // The retrace bit is still set here, so a wait that only looked for a set bit would return at
    // once, within the same retrace.
    WaitVerticalRetrace();  // called 25 ticks into retrace 1
    EXPECT_EQ(m.Now(), 2 * yex::kTicksPerRetrace + yex::kPortReadTicks);
  });
}

// Each status read takes 25 ticks. The read that reaches the start of a
// retrace hands that retrace to the sinks before it returns, with the bit it
// saw when it began; the reads short of it move only the clock.
TEST(Palette, StatusReadHandsOverTheRetraceItReaches) {
  struct Case {
    uint64_t start;
    bool bit;
    size_t retraces;  // handed over by the read
  };
  const uint64_t r = yex::kTicksPerRetrace;
  // The edge is at r - 25: a read begun there ends exactly on r and hands over retrace 1, while
  // one begun at r - 26 ends a tick short. The bit is that of the start, so it is still clear in
  // both.
  const Case cases[] = {
      {0, true, 0},
      {yex::kRetraceLength - 1, true, 0},
      {yex::kRetraceLength, false, 0},
      {r - 26, false, 0},
      {r - 25, false, 1},
      {r - 1, false, 1},
      {r, true, 1},  // the clock moved on to it without a read
      {3 * r - 25, false, 3},
  };
  struct Seen final : yex::FrameSink {
    explicit Seen(yex::Machine& m) : machine(m) {}
    void OnRetrace(uint64_t k, const yex::FrameView&) override { ticks.push_back({k, machine.Now()}); }
    yex::Machine& machine;
    std::vector<std::pair<uint64_t, uint64_t>> ticks;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // A new machine for each case starts its clock afresh, as the start times are absolute.
    yex::Machine machine(yex::MakeVirtualClock(), yextest::DefaultConfig());
    Seen seen(machine);
    machine.AddFrameSink(&seen);
    machine.RunWith([&] {
      RuntimeStartUp();
      SetGraphicsMode();
      // Moving the clock directly hands nothing to the sinks, so from 3 * r - 25 the read has
      // retraces 1, 2 and 3 to deliver.
      machine.clock().SleepUntil(c.start);
      // Drops what start-up and the mode set may have delivered, leaving only the read's own
      // retraces to count.
      seen.ticks.clear();
      bool bit = (PortIn(InputStatusPort) & RetraceBit) != 0;
      EXPECT_EQ(bit, c.bit);
      EXPECT_EQ(machine.Now(), c.start + yex::kPortReadTicks);
      ASSERT_EQ(seen.ticks.size(), c.retraces);
      if (c.retraces > 0) {
        EXPECT_EQ(seen.ticks.back().first, (c.start + yex::kPortReadTicks) / r);
        // The sink must see the clock at the retrace's first tick, not at the read's end: from r -
        // 1 the read ends at r + 24, but the handover happens at r.
        EXPECT_EQ(seen.ticks.back().second, seen.ticks.back().first * r) << "handed over as it begins";
      }
    });
  }
}

}  // namespace
