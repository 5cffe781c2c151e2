/*
 * Turns key state, press times and clock readings into Windows-like input. DoubleClicks compares a
 * left press with the one it remembered, within the rule's time and distances. TickGrid answers
 * both whether a tick is due and how long to wait from one stored next tick.
 */
#include "x11_input.h"

#include <X11/X.h>

#include "codes.h"

namespace x11 {

std::int16_t PressShift(unsigned state) {
  return host::ShiftCode((state & ShiftMask) != 0, (state & ControlMask) != 0,
                         (state & Mod1Mask) != 0);
}

DoubleClickRule DoubleClickRule::Desktop(const DesktopDoubleClick& desktop) {
  DoubleClickRule rule = Windows();
  if (desktop.timeMs) rule.timeMs = *desktop.timeMs;
  if (desktop.distance) rule.before = rule.after = *desktop.distance;
  return rule;
}

bool DoubleClicks::Press(unsigned button, std::uint32_t time, std::int32_t x, std::int32_t y,
                         const DoubleClickRule& rule) {
  if (button != 1) {
    armed_ = false;
    return false;
  }
  // Positions are 16-bit, so the differences can't overflow.
  const auto near = [&](std::int32_t at, std::int32_t first) {
    return at - first >= -rule.before && at - first <= rule.after;
  };
  // Unsigned: the server's clock wraps after 49 days.
  const bool completes = armed_ && time - time_ < rule.timeMs && near(x, x_) && near(y, y_);
  // A press that comes too late or too far away becomes the first of a new pair.
  armed_ = !completes;
  time_ = time;
  x_ = x;
  y_ = y;
  return completes;
}

bool TickGrid::Due(std::int64_t now) {
  if (!Running() || now < next_) return false;
  // With the next tick at 100, an interval of 30 and now at 170, it moves to 190.
  next_ += ((now - next_) / interval_ + 1) * interval_;
  return true;
}

int TickGrid::WaitMs(std::int64_t now) const {
  if (!Running()) return -1;
  if (now >= next_) return 0;
  // Rounded up so that a wait does not end just before the tick: 1 ns left gives 1 ms.
  return static_cast<int>((next_ - now + 999999) / 1000000);
}

TickGrid TickGridFor(const host::WindowSettings& settings, std::int64_t start) {
  if (settings.timerIntervalMs == 0) return {};
  return {start, std::int64_t{settings.timerIntervalMs} * 1000000};
}

}  // namespace x11
