// What X leaves to the program: telling double-clicks apart, and the timer's grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/x11/x11_input.h"

namespace {

using x11::DoubleClicks;
using x11::TickGrid;

struct Press {
  unsigned button;
  std::uint32_t time;
  std::int32_t x, y;
};

TEST(DoubleClicks, TwoLeftPressesWithin500MsAnd4PixelsMakeOne) {
  struct Case {
    const char* name;
    std::vector<Press> presses;
    std::vector<bool> doubleClicks;
  };
  const Case cases[] = {
      {"quick, same place", {{1, 1000, 50, 50}, {1, 1100, 50, 50}}, {false, true}},
      {"500 ms apart", {{1, 1000, 50, 50}, {1, 1500, 50, 50}}, {false, true}},
      {"501 ms apart", {{1, 1000, 50, 50}, {1, 1501, 50, 50}}, {false, false}},
      {"4 pixels off both ways", {{1, 1000, 50, 50}, {1, 1100, 54, 46}}, {false, true}},
      {"5 pixels off", {{1, 1000, 50, 50}, {1, 1100, 55, 50}}, {false, false}},
      {"5 pixels up", {{1, 1000, 50, 50}, {1, 1100, 50, 45}}, {false, false}},
      {"the press after a double-click counts anew",
       {{1, 1000, 50, 50}, {1, 1100, 50, 50}, {1, 1200, 50, 50}, {1, 1300, 50, 50}},
       {false, true, false, true}},
      {"a late second press starts a pair of its own",
       {{1, 1000, 50, 50}, {1, 1600, 50, 50}, {1, 1900, 51, 51}},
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
    DoubleClicks clicks;
    std::vector<bool> seen;
    for (const Press& p : c.presses) seen.push_back(clicks.Press(p.button, p.time, p.x, p.y));
    EXPECT_EQ(seen, c.doubleClicks);
  }
}

constexpr std::int64_t kMs = 1000000;

TEST(TickGrid, TicksStayOnTheGridAndMissedOnesAreDropped) {
  TickGrid grid(1000 * kMs, 70 * kMs);
  EXPECT_FALSE(grid.Due(1069 * kMs));
  EXPECT_EQ(grid.WaitMs(1069 * kMs), 1);
  EXPECT_EQ(grid.WaitMs(1069 * kMs + 1), 1);  // rounded up, never early
  EXPECT_TRUE(grid.Due(1070 * kMs));
  EXPECT_FALSE(grid.Due(1070 * kMs));
  // A tick 30 ms late does not move the next one.
  EXPECT_TRUE(grid.Due(1170 * kMs));
  EXPECT_EQ(grid.WaitMs(1170 * kMs), 40);
  // Busy for a second: one tick, then the grid again (1000 + 18 x 70).
  EXPECT_TRUE(grid.Due(2205 * kMs));
  EXPECT_EQ(grid.WaitMs(2205 * kMs), 55);
  EXPECT_FALSE(grid.Due(2259 * kMs));
  EXPECT_TRUE(grid.Due(2260 * kMs));
}

TEST(TickGrid, WithoutATimerNothingIsDueAndNothingIsWaitedFor) {
  TickGrid none;
  EXPECT_FALSE(none.Due(5 * kMs));
  EXPECT_EQ(none.WaitMs(5 * kMs), -1);
}

}  // namespace
