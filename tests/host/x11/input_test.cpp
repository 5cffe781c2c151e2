// What X leaves to the program: the keys held at a press, telling
// double-clicks apart, and the timer's grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "x11_input.h"

namespace {

using x11::DoubleClicks;
using x11::TickGrid;

// The state X gives with a press, as MouseDown's shift: 1 Shift, 2 Ctrl,
// 4 Alt, added together.
TEST(PressShift, ShiftCtrlAndAltAloneCountAndAddUp) {
  // The core protocol's masks of the state (X.h's names; X.h itself
  // defines None, which gtest uses).
  constexpr unsigned ShiftMask = 1 << 0, LockMask = 1 << 1, ControlMask = 1 << 2, Mod1Mask = 1 << 3,
                     Mod2Mask = 1 << 4, Mod4Mask = 1 << 6, Button1Mask = 1 << 8,
                     Button3Mask = 1 << 10;
  struct Case {
    const char* name;
    unsigned state;
    std::int16_t shift;
  };
  // Each expected value adds up the three modifiers and leaves out every other bit. Shift and Alt
  // are 1 | 8 = 9 in X's state and give 1 + 4 = 5; Num Lock with Ctrl is 16 | 4 = 20 and gives 2.
  const Case cases[] = {
      {"nothing held", 0, 0},
      {"Shift", ShiftMask, 1},
      {"Ctrl", ControlMask, 2},
      {"Alt", Mod1Mask, 4},
      {"Shift and Alt", ShiftMask | Mod1Mask, 5},
      {"all three", ShiftMask | ControlMask | Mod1Mask, 7},
      {"Caps Lock", LockMask, 0},
      {"Num Lock with Ctrl", Mod2Mask | ControlMask, 2},
      {"the logo key", Mod4Mask, 0},
      {"buttons held with Shift", Button1Mask | Button3Mask | ShiftMask, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x11::PressShift(c.state), c.shift) << c.name;
  }
}

// One button press as the server reports it: its time is in milliseconds and wraps at 32 bits.
struct Press {
  unsigned button;
  std::uint32_t time;
  std::int32_t x, y;
};

TEST(DoubleClicks, WindowsRuleIs500MsAndA4By4RectangleCentredOnTheFirstPress) {
  struct Case {
    const char* name;
    std::vector<Press> presses;
    // One answer for each press, in the same order.
    std::vector<bool> doubleClicks;
  };
  // The time must be under 500 ms, and the rectangle is half open: around 50 it takes in 48 to 51,
  // so two pixels left count and two right don't. Times are subtracted unsigned: from 0xFFFFFF00
  // to 0x50 is 0x150, or 336 ms, while going back from 2000 to 1900 gives a huge difference and no
  // double-click.
  const Case cases[] = {
      {"quick, same place", {{1, 1000, 50, 50}, {1, 1100, 50, 50}}, {false, true}},
      {"499 ms apart", {{1, 1000, 50, 50}, {1, 1499, 50, 50}}, {false, true}},
      {"500 ms apart", {{1, 1000, 50, 50}, {1, 1500, 50, 50}}, {false, false}},
      {"2 pixels left and up", {{1, 1000, 50, 50}, {1, 1100, 48, 48}}, {false, true}},
      {"1 pixel right and down", {{1, 1000, 50, 50}, {1, 1100, 51, 51}}, {false, true}},
      {"2 pixels right", {{1, 1000, 50, 50}, {1, 1100, 52, 50}}, {false, false}},
      {"2 pixels down", {{1, 1000, 50, 50}, {1, 1100, 50, 52}}, {false, false}},
      {"3 pixels left", {{1, 1000, 50, 50}, {1, 1100, 47, 50}}, {false, false}},
      {"3 pixels up", {{1, 1000, 50, 50}, {1, 1100, 50, 47}}, {false, false}},
      {"the press after a double-click counts anew",
       {{1, 1000, 50, 50}, {1, 1100, 50, 50}, {1, 1200, 50, 50}, {1, 1300, 50, 50}},
       {false, true, false, true}},
      {"a late second press starts a pair of its own",
       {{1, 1000, 50, 50}, {1, 1600, 50, 50}, {1, 1900, 51, 51}},
       {false, false, true}},
      {"the rectangle goes with the newest first press",
       {{1, 1000, 50, 50}, {1, 1100, 53, 50}, {1, 1200, 54, 50}},
       {false, false, true}},
      {"another button between",
       {{1, 1000, 50, 50}, {3, 1050, 50, 50}, {1, 1100, 50, 50}},
       {false, false, false}},
      {"right presses never make one", {{3, 1000, 50, 50}, {3, 1100, 50, 50}}, {false, false}},
      {"across the server clock's wrap",
       {{1, 0xFFFFFF00u, 50, 50}, {1, 0x50, 50, 50}},
       {false, true}},
      {"time going back", {{1, 2000, 50, 50}, {1, 1900, 50, 50}}, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh object for each case, as it remembers the first press between calls. A press that
    // fails to complete a pair becomes the new first one: after 50 and 53, a press at 54 is
    // measured from 53 and counts.
    DoubleClicks clicks;
    std::vector<bool> seen;
    for (const Press& p : c.presses) seen.push_back(clicks.Press(p.button, p.time, p.x, p.y));
    EXPECT_EQ(seen, c.doubleClicks);
  }
}

TEST(DoubleClicks, TheDesktopsTimeAndDistanceEitherWayCountWhereItHasThem) {
  const struct {
    const char* name;
    // Time and distance can each be left empty, and Windows' rule then holds for that half alone.
    // A distance of 0 is a value of its own, not an empty one.
    x11::DesktopDoubleClick desktop;
    Press second;  // after a first press at 1000 ms, (50, 50)
    bool doubleClick;
  } cases[] = {
      {"nothing set: Windows' rule", {}, {1, 1499, 48, 51}, true},
      {"nothing set: 2 pixels right is out", {}, {1, 1100, 52, 50}, false},
      {"a longer time", {1200, {}}, {1, 2199, 50, 50}, true},
      {"a longer time ends", {1200, {}}, {1, 2200, 50, 50}, false},
      {"a longer time keeps Windows' rectangle", {1200, {}}, {1, 1100, 52, 50}, false},
      {"a shorter time", {200, {}}, {1, 1250, 50, 50}, false},
      {"5 pixels either way", {{}, 5}, {1, 1100, 55, 45}, true},
      {"6 pixels is out", {{}, 5}, {1, 1100, 44, 50}, false},
      {"5 pixels keeps Windows' time", {{}, 5}, {1, 1500, 50, 50}, false},
      {"distance 0: the same pixel", {{}, 0}, {1, 1100, 50, 50}, true},
      {"distance 0: a pixel off is out", {{}, 0}, {1, 1100, 49, 50}, false},
      {"both", {3000, 10}, {1, 2000, 58, 42}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The desktop's distance counts the same both ways and includes its end: with 5, the pixels 45
    // to 55 are in and 44 is out. The time still excludes its end: with 1200 ms, a press at 2199
    // counts and one at 2200 doesn't.
    const x11::DoubleClickRule rule = x11::DoubleClickRule::Desktop(c.desktop);
    DoubleClicks clicks;
    EXPECT_FALSE(clicks.Press(1, 1000, 50, 50, rule));
    EXPECT_EQ(clicks.Press(c.second.button, c.second.time, c.second.x, c.second.y, rule),
              c.doubleClick);
  }
}

constexpr std::int64_t kMs = 1000000;

TEST(TickGrid, TicksStayOnTheGridAndMissedOnesAreDropped) {
  // The first tick is due one period after the start, at 1070 ms, and the grid goes on at 1140,
  // 1210 and so on.
  TickGrid grid(1000 * kMs, 70 * kMs);
  EXPECT_FALSE(grid.Due(1069 * kMs));
  EXPECT_EQ(grid.WaitMs(1069 * kMs), 1);
  EXPECT_EQ(grid.WaitMs(1069 * kMs + 1), 1);  // rounded up, never early
  EXPECT_TRUE(grid.Due(1070 * kMs));
  // Due takes the tick it reports, so asking again at the same moment gives false.
  EXPECT_FALSE(grid.Due(1070 * kMs));
  // A tick 30 ms late does not move the next one.
  EXPECT_TRUE(grid.Due(1170 * kMs));
  // The tick of 1140 was taken at 1170, and the next is still the grid's 1210, 40 ms away.
  EXPECT_EQ(grid.WaitMs(1170 * kMs), 40);
  // Busy for a second: one tick, then the grid again (1000 + 18 x 70).
  EXPECT_TRUE(grid.Due(2205 * kMs));
  // The ticks from 1210 to 2190 had all passed, yet Due was true just once for them. The next is
  // at 2260, 55 ms on.
  EXPECT_EQ(grid.WaitMs(2205 * kMs), 55);
  EXPECT_FALSE(grid.Due(2259 * kMs));
  EXPECT_TRUE(grid.Due(2260 * kMs));
}

TEST(TickGrid, WithoutATimerNothingIsDueAndNothingIsWaitedFor) {
  TickGrid none;
  EXPECT_FALSE(none.Due(5 * kMs));
  // -1 is what poll takes as a wait without a time limit.
  EXPECT_EQ(none.WaitMs(5 * kMs), -1);
}

}  // namespace
