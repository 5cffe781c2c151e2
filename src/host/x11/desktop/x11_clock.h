// The monotonic clock that the window's ticks and the route's questions
// count by.
#pragma once

#include <time.h>

#include <cstdint>

namespace x11 {

// Nanoseconds of the monotonic clock.
inline std::int64_t MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace x11
