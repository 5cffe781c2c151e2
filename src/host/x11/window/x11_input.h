// What X leaves to its clients and Windows does for its programs: the keys
// held at a press, telling a double-click from two presses, and a timer on
// a fixed grid.
#pragma once

#include <cstdint>

#include "host.h"
#include "x11_desktop.h"

namespace x11 {

// What makes two presses of the left button a double-click: the second
// comes less than timeMs after the first, and on each axis from `before`
// pixels before the first press to `after` pixels after it.
struct DoubleClickRule {
  std::uint32_t timeMs;
  std::int32_t before, after;

  // Windows' defaults: 500 ms and a 4 x 4 rectangle centred on the first
  // press (its right and bottom edges outside it).
  static constexpr DoubleClickRule Windows() { return {500, 2, 1}; }
  // The desktop's settings where it has them (its distance counts either
  // way, as GTK and Qt read it), Windows' defaults for the rest.
  static DoubleClickRule Desktop(const DesktopDoubleClick& desktop);
};

// MouseDown's shift from the state of the keys at a press: Shift, Control
// and Alt (Mod1) as 1, 2 and 4, added together; the locks, the other
// modifiers and the buttons held count for nothing.
std::int16_t PressShift(unsigned state);

// Times are the X server's (in milliseconds, wrapping at 32 bits),
// positions root pixels. The second press of a double-click starts nothing:
// the press after it counts anew.
class DoubleClicks {
 public:
  // True when this press completes a double-click.
  bool Press(unsigned button, std::uint32_t time, std::int32_t x, std::int32_t y,
             const DoubleClickRule& rule = DoubleClickRule::Windows());

 private:
  bool armed_ = false;  // the last press was a first left press
  std::uint32_t time_ = 0;
  std::int32_t x_ = 0;
  std::int32_t y_ = 0;
};

// A timer's ticks on a fixed grid from its start, in nanoseconds of the
// monotonic clock: a late tick does not shift those after it, and ticks
// missed while the program was busy are dropped, as Windows folds WM_TIMER
// messages into one.
class TickGrid {
 public:
  TickGrid() = default;
  TickGrid(std::int64_t start, std::int64_t interval)
      : next_(start + interval), interval_(interval) {}

  bool Running() const { return interval_ > 0; }
  std::int64_t Interval() const { return interval_; }
  // Whether a tick is due at now; if so, the next one is the first grid
  // point after now.
  bool Due(std::int64_t now);
  // Milliseconds from now to the next tick, rounded up; -1 with no timer.
  int WaitMs(std::int64_t now) const;

 private:
  std::int64_t next_ = 0;
  std::int64_t interval_ = 0;
};

// The grid of a window's timer, started at start; none when it has no timer.
TickGrid TickGridFor(const host::WindowSettings& settings, std::int64_t start);

}  // namespace x11
