/*
 * Pairs button 1 presses into double clicks and keeps ticks on a fixed grid.
 */
#include "host/x11/x11_input.h"

#include <cstdlib>

namespace x11 {

bool DoubleClicks::Press(unsigned button, std::uint32_t time, std::int32_t x, std::int32_t y) {
  if (button != 1) {
    armed_ = false;
    return false;
  }
  // Unsigned: the server's clock wraps after 49 days.
  const bool completes = armed_ && time - time_ <= kTimeMs && std::abs(x - x_) <= kDistance &&
                         std::abs(y - y_) <= kDistance;
  // A completing press disarms, so a third quick one starts a new pair.
  armed_ = !completes;
  time_ = time;
  x_ = x;
  y_ = y;
  return completes;
}

bool TickGrid::Due(std::int64_t now) {
  if (!Running() || now < next_) return false;
  // Missed ticks are skipped: next_ 100, interval_ 50, now 230 gives 250.
  next_ += ((now - next_) / interval_ + 1) * interval_;
  return true;
}

int TickGrid::WaitMs(std::int64_t now) const {
  if (!Running()) return -1;
  if (now >= next_) return 0;
  // Rounded up: 1 ns left waits 1 ms, not 0.
  return static_cast<int>((next_ - now + 999999) / 1000000);
}

}  // namespace x11
