// Codes both hosts hand on alike: the keys held at a press, as the logic's
// MouseDown takes them, and the status of a start that showed no window.
#pragma once

#include <cstdint>

namespace host {

// MouseDown's shift: 1 Shift, 2 Ctrl, 4 Alt, added together.
constexpr std::int16_t ShiftCode(bool shift, bool control, bool alt) {
  return static_cast<std::int16_t>((shift ? 1 : 0) | (control ? 2 : 0) | (alt ? 4 : 0));
}

// A start that showed nothing ends with this status, which tells it apart
// from a second copy's 0.
inline constexpr int kNoWindowStatus = 1;

}  // namespace host
