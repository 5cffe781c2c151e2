// The face window's timer on the Linux program: its own settings through the
// host's own grid, against a clock the test moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mouse_watch.h"
#include "x11_input.h"

namespace {

constexpr std::int64_t kMs = 1000000;

// Runs the grid as the host's loop does, waking when WaitMs says plus
// lateMs(tick) late, and gives the ticks of the first second in ms from start.
template <class Late>
std::vector<std::int64_t> TicksInASecond(std::int64_t start, Late lateMs) {
  x11::TickGrid grid = x11::TickGridFor(app::kMouseWatchSettings, start);
  std::vector<std::int64_t> ticks;
  std::int64_t now = start;
  while (now < start + 1000 * kMs) {
    if (grid.Due(now)) ticks.push_back((now - start) / kMs);
    const int wait = grid.WaitMs(now);
    if (wait < 0) break;
    now += (wait + lateMs(ticks.size())) * kMs;
  }
  return ticks;
}

TEST(FaceWindowTimer, TicksEvery70MsOnTheLinuxProgram) {
  const std::int64_t start = 123456 * kMs;
  const std::vector<std::int64_t> onTime = TicksInASecond(start, [](std::size_t) { return 0; });
  std::vector<std::int64_t> grid;
  for (std::int64_t t = 70; t < 1000; t += 70) grid.push_back(t);
  EXPECT_EQ(onTime, grid);  // 14 ticks

  // The third tick comes 50 ms late: the ones after it stay on the grid.
  const std::vector<std::int64_t> late =
      TicksInASecond(start, [](std::size_t ticks) { return ticks == 2 ? 50 : 0; });
  std::vector<std::int64_t> expected = grid;
  expected[2] = 260;
  EXPECT_EQ(late, expected);
}

}  // namespace
