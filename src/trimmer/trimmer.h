// Gives a frameless window the outline of its picture and lets the user drag
// it by any point of it.
#pragma once

#include <cstdint>

#include "host.h"
#include "winapi.h"

namespace app {

class cTrimmer {
 public:
  explicit cTrimmer(winapi::WinApi& api) : api_(api) {}

  // Starts a move of the window with the mouse; returns when it has ended.
  void GrabForm(host::Window& window);

  // Cuts the window down to its picture's pixels that differ from the colour
  // of its top-left pixel. A window without a picture is left as it is.
  void TrimForm(host::Window& window);

  winapi::RegionHandle hRgn = 0;      // the window's region, until handed over
  winapi::RegionHandle hRectRgn = 0;  // the rectangle being added

 private:
  // Adds a rectangle to hRgn and marks the run closed (left = -1).
  void AddRegionRect(std::int32_t& left, std::int32_t top, std::int32_t right, std::int32_t bottom);

  winapi::WinApi& api_;
};

}  // namespace app
