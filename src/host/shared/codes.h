// Codes both hosts hand on alike: the keys held at a press, as the logic's
// MouseDown takes them.
#pragma once

#include <cstdint>

namespace host {

// MouseDown's shift: 1 Shift, 2 Ctrl, 4 Alt, added together.
constexpr std::int16_t ShiftCode(bool shift, bool control, bool alt) {
  return static_cast<std::int16_t>((shift ? 1 : 0) | (control ? 2 : 0) | (alt ? 4 : 0));
}

}  // namespace host
