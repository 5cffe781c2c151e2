// The codes both hosts hand on alike.
#include "codes.h"

#include <gtest/gtest.h>

namespace {

TEST(ShiftCode, ShiftCtrlAndAltAreOneTwoAndFourAddedTogether) {
  struct Case {
    bool shift, control, alt;
    std::int16_t code;
  };
  // All eight combinations are listed, so a key that is swapped or counted twice shows up: Shift
  // with Alt has to give 1 + 4 = 5, not 3 or 6.
  const Case cases[] = {
      {false, false, false, 0}, {true, false, false, 1}, {false, true, false, 2},
      {true, true, false, 3},   {false, false, true, 4}, {true, false, true, 5},
      {false, true, true, 6},   {true, true, true, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::ShiftCode(c.shift, c.control, c.alt), c.code) << c.shift << c.control << c.alt;
  }
}

}  // namespace
