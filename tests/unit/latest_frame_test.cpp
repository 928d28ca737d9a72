// The newest-frame slot the window, the terminal and the door share: which
// retraces it keeps, what it wakes for, and what a mode change throws away.
#include "pc/latest_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace yex {
namespace {

// A frame whose every pixel is `colour`.
struct Picture {
  explicit Picture(uint8_t colour) {
    copy.pixels.fill(colour);
    copy.blanked = false;
  }
  FrameCopy copy;
};

struct Step {
  uint64_t retrace;  // the retrace offered, or a mode change where mode >= 0
  uint8_t colour;
  int mode = -1;
};

struct SlotCase {
  std::string name;
  int interval;
  std::vector<Step> steps;
  int wakes;
  int taken;  // the colour waiting at the end, or -1 for none
};

class LatestFrameTest : public testing::TestWithParam<SlotCase> {};

TEST_P(LatestFrameTest, KeepsTheNewestDueFrameThatChanged) {
  const SlotCase& c = GetParam();
  int wakes = 0;
  LatestFrameSink slot([&wakes] { ++wakes; }, FramePacer::Every(c.interval));
  for (const Step& s : c.steps) {
    if (s.mode >= 0) {
      slot.OnModeChange(s.mode != 0);
    } else {
      Picture p(s.colour);
      slot.OnRetrace(s.retrace, p.copy.View());
    }
  }
  EXPECT_EQ(wakes, c.wakes);
  auto frame = std::make_unique<FrameCopy>();
  ASSERT_EQ(slot.Take(frame), c.taken >= 0);
  if (c.taken >= 0) {
    EXPECT_EQ(frame->pixels[0], c.taken);
  }
  EXPECT_FALSE(slot.Take(frame));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LatestFrameTest,
    testing::Values(SlotCase{"the_newest_of_several", 1, {{1, 3}, {2, 4}, {3, 5}}, 3, 5},
                    SlotCase{"the_same_again_is_left_out", 1, {{1, 3}, {2, 3}, {3, 3}}, 1, 3},
                    SlotCase{"every_second_retrace", 2, {{1, 3}, {2, 4}, {3, 5}, {4, 6}}, 2, 5},
                    SlotCase{"a_mode_change_drops_the_waiting_frame", 1, {{1, 3}, {0, 0, 0}}, 2, -1},
                    // After the change the next retrace is due and kept, though it
                    // shows what the last one before it did.
                    SlotCase{"a_mode_change_starts_afresh", 2, {{1, 3}, {0, 0, 1}, {2, 3}}, 3, 3}),
    [](const testing::TestParamInfo<SlotCase>& info) { return info.param.name; });

TEST(LatestFrameTest, ARepeatWaitsUnlessANewerFrameDoes) {
  LatestFrameSink slot([] {}, FramePacer::Every(1));
  auto frame = std::make_unique<FrameCopy>();
  Picture three(3), four(4);
  slot.OnRetrace(1, three.copy.View());
  ASSERT_TRUE(slot.Take(frame));
  slot.Repeat(*frame);
  ASSERT_TRUE(slot.Take(frame));
  EXPECT_EQ(frame->pixels[0], 3);
  slot.OnRetrace(2, four.copy.View());
  slot.Repeat(three.copy);
  ASSERT_TRUE(slot.Take(frame));
  EXPECT_EQ(frame->pixels[0], 4);
}

}  // namespace
}  // namespace yex
