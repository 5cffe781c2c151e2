// The face window's timer on Windows: what its own settings hand to SetTimer.
#include <gtest/gtest.h>

#include "mouse_watch.h"
#include "win32_window.h"

namespace {

TEST(FaceWindowTimer, SetTimerGetsTheFaceWindows70Ms) {
  EXPECT_EQ(win32::TimerPeriodMs(app::kMouseWatchSettings), 70u);
}

}  // namespace
