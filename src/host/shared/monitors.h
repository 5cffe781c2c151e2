// Which monitor a rectangle lies on, as Windows' MonitorFromRect answers it,
// for the hosts that keep their own list of monitors (the X11 host's from
// RandR, the tests' doubles).
#pragma once

#include <cstdint>
#include <span>

#include "winapi.h"

namespace host {

// monitors: their rectangles in screen pixels, the primary one first.
// The handle of the monitor that holds most of the rectangle (its place in
// the list, counted from 1); where none holds any of it, what flags say:
// none (0), the primary one or the nearest one.
winapi::MonitorHandle MonitorFromRect(std::span<const winapi::RECT> monitors,
                                      const winapi::RECT& rect, std::uint32_t flags);

}  // namespace host
