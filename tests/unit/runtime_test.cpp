// The runtime: start-up records, console, keyboard buffer, random numbers,
// memory and its out-of-memory report.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pc/detail/keyboard.h"
#include "runtime/runtime.h"
#include "pc/textscreen.h"
#include "test_support.h"
#include "vga/buffers.h"

namespace {

using yextest::DefaultConfig;
using yextest::RunOnMachine;

const model::TextScreen& Screen() { return model::TheTextScreen; }

TEST(StartUp, KeepsTextModesAndReplacesOthersWithColourText) {
  struct Case {
    uint8_t mode, attribute;
    uint8_t wantMode, wantAttribute;
  };
  // Modes 1, 3 and 7 are kept; 13h and 4 are graphics modes and become 3. In the last case 9Fh
  // loses its top bit, the blink bit, and starts as 1Fh.
  const Case cases[] = {
      {3, 0x07, 3, 0x07}, {1, 0x1E, 1, 0x1E}, {7, 0x07, 7, 0x07}, {0x13, 0x07, 3, 0x07}, {4, 0x9F, 3, 0x1F}};
  for (const Case& c : cases) {
    yex::MachineConfig config = DefaultConfig();
    config.textMode = c.mode;
    config.textAttribute = c.attribute;
    RunOnMachine(
        [&] {
      EXPECT_EQ(StartupTextMode, c.wantMode);
      EXPECT_EQ(StartupAttribute, c.wantAttribute) << "blink bit cleared";
      EXPECT_EQ(TextAttribute, c.wantAttribute);
        },
        config);
  }
}

TEST(Console, SetTextColorKeepsTheBackground) {
  struct Case {
    uint8_t before, colour, after;
  };
  // The result is the old background (before & 70h), the colour's low four bits, and the blink bit
  // if the colour is 16 or more. So 9Fh with colour 2 gives 12h, the old blink gone, and 70h with
  // 31 gives 70h + 0Fh + 80h = FFh.
  const Case cases[] = {{0x07, 10, 0x0A}, {0x1F, 4, 0x14}, {0x9F, 2, 0x12}, {0x17, 16 + 3, 0x93}, {0x70, 31, 0xFF}};
  RunOnMachine([&] {
    for (const Case& c : cases) {
      TextAttribute = c.before;
      SetTextColor(c.colour);
      EXPECT_EQ(TextAttribute, c.after) << int(c.colour);
    }
  });
}

TEST(Console, WritesWrapAndScroll) {
  yex::MachineConfig config = DefaultConfig();
  config.textColumns = 10;
  config.textRows = 3;
  config.textAttribute = 0x17;
  RunOnMachine(
      [] {
    RestoreTextMode();
    // Fills the screen with the attribute current now, 17h. It has to come before SetTextColor, so
    // that cells never written can be told from those written in 1Eh.
    ClearScreen();
    EXPECT_EQ(Screen().AttributeAt(2, 9), 0x17);
    SetTextColor(14);
    WriteText("abcdefghijKL");  // wraps after ten
    EXPECT_EQ(Screen().RowText(0), "abcdefghij");
    EXPECT_EQ(Screen().RowText(1), "KL        ");
    EXPECT_EQ(Screen().AttributeAt(1, 0), 0x1E);
    EXPECT_EQ(Screen().AttributeAt(1, 2), 0x17);  // the rest keeps the clear's attribute
    EXPECT_EQ(CursorRow, 1);
    EXPECT_EQ(CursorColumn, 2);
    // Goes from row 1 to row 2, the last of the three, without scrolling; only the second line end
    // pushes the rows up and loses "abcdefghij".
    WriteLineEnd();
    WriteText("x");
    WriteLineEnd();  // at the bottom: scrolls
    EXPECT_EQ(Screen().RowText(0), "KL        ");
    EXPECT_EQ(Screen().RowText(1), "x         ");
    EXPECT_EQ(Screen().RowText(2), "          ");
    // The row that scrolling brings in takes the attribute current at that moment, 1Eh, not the
    // 17h of the clear.
    EXPECT_EQ(Screen().AttributeAt(2, 5), 0x1E);
    // The screen's own cursor must follow as well, not just the CursorRow and CursorColumn checked
    // earlier.
    EXPECT_EQ(Screen().cursorRow, 2);
    EXPECT_EQ(Screen().cursorColumn, 0);
      },
      config);
}

TEST(Keyboard, BufferHoldsFifteenKeystrokes) {
  RunOnMachine([] {
    // Five more than fit. The first key read below is still the first one posted, so a full buffer
    // drops the new keystrokes and keeps the old.
    for (int i = 0; i < 20; ++i) yex::Machine::Current().PostKey(uint16_t(0x1E61 + i));
    EXPECT_TRUE(KeyPending());
    EXPECT_EQ(model::KeyboardCount(), 15);
    EXPECT_TRUE(KeyPending()) << "testing removes nothing";
    EXPECT_EQ(ReadKey(), 0x1E61);
    EXPECT_EQ(model::KeyboardCount(), 14);
    FlushKeyboard();
    EXPECT_FALSE(KeyPending());
  });
}

TEST(Keyboard, ScheduledKeystrokesArriveAtTheirTime) {
  yex::Machine machine(yex::MakeVirtualClock(), DefaultConfig());
  // Scheduled before the machine runs, which is why this test builds its own machine and calls
  // RuntimeStartUp itself.
  machine.ScheduleKey(10 * yex::kTicksPerMs, 0x1C0D);
  machine.RunWith([&] {
    RuntimeStartUp();
    DelayMs(9);
    EXPECT_FALSE(KeyPending());
    // Brings the total to exactly 10 ms: a keystroke is there at its due time, not only after it.
    DelayMs(1);
    EXPECT_TRUE(KeyPending());
    EXPECT_EQ(ReadKey(), 0x1C0D);
  });
}

TEST(Random, DrawsEveryValueInRange) {
  RunOnMachine([] {
    for (int n : {1, 2, 20, 30}) {
      // The same seed for each n makes the draws repeatable, so the test cannot fail by chance
      // from one run to the next.
      RandSeed = 12345;
      std::set<int> seen;
      for (int i = 0; i < 2000; ++i) {
        int v = RandomBelow(int16_t(n));
        ASSERT_GE(v, 0);
        ASSERT_LT(v, n);
        seen.insert(v);
      }
      // As each draw lies in 0..n-1, n distinct values means that none was missed. For n = 1 the
      // only draw allowed is 0.
      EXPECT_EQ(int(seen.size()), n);
    }
  });
}

TEST(Random, SeedIsTheTimeOfDay) {
  yex::MachineConfig config = DefaultConfig();
  // Counted in hundredths of a second: 4953099 here.
  config.timeOfDay = ((13 * 60 + 45) * 60 + 30) * 100 + 99;  // 13:45:30.99
  RunOnMachine(
      [] {
    SeedRandom();
    // One byte for each part, hours highest: 0Dh = 13, 2Dh = 45, 1Eh = 30, 63h = 99.
    EXPECT_EQ(RandSeed, 0x0D2D1E63u);
      },
      config);
}

TEST(Memory, OutOfMemoryReportsAndExitsWith203) {
  struct Case {
    uint32_t heap;
    const char* report;
  };
  // The first number of the address tells how far the allocation got: 1 with no heap, 2 with
  // 100000 bytes, 3 when a single byte is missing from the 192000 needed in all.
  const Case cases[] = {{0, "Runtime error 203 at 0001:FA00.\n"},
                        {100000, "Runtime error 203 at 0002:FA00.\n"},
                        {191999, "Runtime error 203 at 0003:FA00.\n"}};
  for (const Case& c : cases) {
    yex::MachineConfig config = DefaultConfig();
    config.heapBytes = c.heap;
    yex::Machine machine(yex::MakeVirtualClock(), config);
    machine.captureStdout = true;
    int code = machine.RunWith([] {
      RuntimeStartUp();
      SetGraphicsMode();
      AllocateOffscreenBuffers();
    });
    EXPECT_EQ(code, 203);
    EXPECT_EQ(machine.StdoutCapture(), c.report);
  }
  yex::MachineConfig enough = DefaultConfig();
  // The exact need, one byte more than the last failing case, so the two together pin the limit.
  // The program then ends with code 0.
  enough.heapBytes = 192000;
  EXPECT_EQ(RunOnMachine(
                [] {
    SetGraphicsMode();
    AllocateOffscreenBuffers();
                },
                enough),
            0);
}

}  // namespace
