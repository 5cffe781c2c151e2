#include "trimmer.h"

#include "runtime.h"

namespace app {

namespace {

constexpr std::int32_t kNoRun = -1;

// Deletes a region that is still the program's own when a failure cuts the
// shaping short; released once the region is handed to the window.
class UnfinishedRegion {
 public:
  UnfinishedRegion(winapi::WinApi& api, winapi::RegionHandle region) : api_(api), region_(region) {}
  ~UnfinishedRegion() {
    if (region_ != 0) api_.DeleteObject(region_);
  }
  UnfinishedRegion(const UnfinishedRegion&) = delete;
  UnfinishedRegion& operator=(const UnfinishedRegion&) = delete;
  void HandOver() { region_ = 0; }

 private:
  winapi::WinApi& api_;
  winapi::RegionHandle region_;
};

}  // namespace

void cTrimmer::GrabForm(host::Window& window) {
  api_.ReleaseCapture();
  api_.SendMessageA(window.Handle(), winapi::WM_NCLBUTTONDOWN, winapi::HTCAPTION, 0);
}

void cTrimmer::TrimForm(host::Window& window) {
  if (!window.HasPicture()) return;
  const std::int16_t savedUnit = window.ScaleMode();
  const bool savedAutoRedraw = window.AutoRedraw();
  window.SetAutoRedraw(true);
  window.SetScaleMode(host::kUnitPixels);
  const host::Colour KeyColor = window.Point(0, 0);
  hRgn = api_.CreateRectRgn(0, 0, 0, 0);
  UnfinishedRegion unfinished(api_, hRgn);
  std::int32_t RunStart = kNoRun;
  const std::int32_t lastRow =
      language::RoundToInt32(static_cast<double>(window.ScaleHeight()) - 1);
  for (std::int32_t y = 0; y <= lastRow; y = language::Add(y, 1)) {
    const std::int32_t lastColumn =
        language::RoundToInt32(static_cast<double>(window.ScaleWidth()) - 1);
    std::int32_t x = 0;
    for (; x <= lastColumn; x = language::Add(x, 1)) {
      const host::Colour colour = window.Point(static_cast<float>(x), static_cast<float>(y));
      if (colour == KeyColor && RunStart > kNoRun) {
        AddRegionRect(RunStart, y, x, language::Add(y, 1));
      } else if (colour != KeyColor && RunStart == kNoRun) {
        RunStart = x;
      }
    }
    if (RunStart > kNoRun) AddRegionRect(RunStart, y, x, language::Add(y, 1));
  }
  const winapi::WindowHandle handle = window.Handle();
  unfinished.HandOver();
  // The region now belongs to the window, unless the window refuses it.
  if (api_.SetWindowRgn(handle, hRgn, -1) == 0) api_.DeleteObject(hRgn);
  window.SetScaleMode(savedUnit);
  window.SetAutoRedraw(savedAutoRedraw);
}

void cTrimmer::AddRegionRect(std::int32_t& left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom) {
  hRectRgn = api_.CreateRectRgn(left, top, right, bottom);
  api_.CombineRgn(hRgn, hRgn, hRectRgn, winapi::RGN_OR);
  api_.DeleteObject(hRectRgn);
  left = kNoRun;
}

}  // namespace app
