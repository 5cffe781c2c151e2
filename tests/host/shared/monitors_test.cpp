// Which monitor a rectangle is on, for the hosts that keep their own list.
#include "monitors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

TEST(MonitorFromRect, MostOfTheRectangleElseWhatTheFlagsSay) {
  // The primary monitor, one on its right lower than it, one far below.
  const std::vector<winapi::RECT> monitors{
      {0, 0, 1920, 1080}, {1920, 0, 3200, 720}, {0, 5000, 800, 5600}};
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* name;
    winapi::RECT rect;
    // A handle is the monitor's place in the list counted from 1, so that 0 can mean no monitor.
    // The three fields are the answers expected under each flag.
    winapi::MonitorHandle none, primary, nearest;
  };
  // The overlap decides first: 1900 to 2073 has 20 columns on the primary monitor and 153 on the
  // right one, so the answer is 2. Right edges are exclusive, so a rectangle starting at 3200
  // overlaps nothing. After that distance counts: the rectangle at (2000, 850) is 80 to the right
  // of the primary monitor but 130 below the right one.
  const Case cases[] = {
      {"inside the primary one", {10, 10, 183, 260}, 1, 1, 1},
      {"more on the right one", {1900, 0, 2073, 250}, 2, 2, 2},
      {"more on the primary one", {1800, 0, 1973, 250}, 1, 1, 1},
      {"touching an edge only", {3200, 0, 3373, 250}, 0, 1, 2},
      {"below the right one, nearer the primary one", {2000, 850, 2173, 1100}, 0, 1, 1},
      {"nearer the one far below", {0, 4000, 173, 4250}, 0, 1, 3},
      {"as far off as can be", {kMax - 173, kMax - 250, kMax, kMax}, 0, 1, 3},
      {"as far off the other way", {kMin, kMin, kMin + 173, kMin + 250}, 0, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::MonitorFromRect(monitors, c.rect, winapi::MONITOR_DEFAULTTONULL), c.none)
        << c.name;
    EXPECT_EQ(host::MonitorFromRect(monitors, c.rect, winapi::MONITOR_DEFAULTTOPRIMARY), c.primary)
        << c.name;
    EXPECT_EQ(host::MonitorFromRect(monitors, c.rect, winapi::MONITOR_DEFAULTTONEAREST), c.nearest)
        << c.name;
  }
  // With no monitors in the list even the nearest one is 0.
  EXPECT_EQ(host::MonitorFromRect({}, {0, 0, 1, 1}, winapi::MONITOR_DEFAULTTONEAREST), 0u);
}

}  // namespace
