// The face window on Windows: a borderless popup whose picture lives in
// memory, drawn without flicker through an off-screen copy of what the
// screen shows.
#pragma once

// Only the handle types: <windows.h> would define macros named like the
// seam's constants.
#include <windef.h>

#include <cstdint>

#include "canvas.h"
#include "host.h"
#include "raster.h"

namespace win32 {

// A 32-bit top-down DIB section, selected into a memory DC of its own.
class Surface {
 public:
  Surface() = default;
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  void Create(std::int32_t width, std::int32_t height);
  HDC Dc() const { return dc_; }
  host::Raster& Pixels() { return raster_; }
  const host::Raster& Pixels() const { return raster_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  host::Raster raster_{nullptr, 0, 0};
};

// The period SetTimer is given for a window's timer, in milliseconds; 0: no timer.
inline UINT TimerPeriodMs(const host::WindowSettings& settings) { return settings.timerIntervalMs; }

class Win32Window final : public host::Canvas {
 public:
  Win32Window(host::WindowEvents& events, const host::WindowSettings& settings,
              double twipsPerPixelX, double twipsPerPixelY);
  ~Win32Window() override;

  // Makes the hidden window, its image and its timer.
  void Create(HINSTANCE instance, const wchar_t* className, const host::WindowSettings& settings);
  void RaiseLoad();
  bool Exists() const { return hwnd_ != nullptr; }

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  winapi::WindowHandle Handle() override;
  void Show() override;

 protected:
  winapi::RECT PlacedAt() override;
  void MoveTo(std::int32_t left, std::int32_t top) override;
  void Invalidate(const host::PixelBox& box) override;
  // Through the window's own DC, taken when the first box goes out.
  void Put(const host::PixelBox& box) override;

 private:
  // Events (win32_events.cpp).
  LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void RaiseMouseDown(std::int16_t button, WPARAM wParam, LPARAM lParam);
  void Paint();

  // Window and surface (win32_window.cpp).
  // Copies a box of next_ to a DC of the window and tells the frame whether it got there.
  void CopyToScreen(HDC dc, const host::PixelBox& box);
  void CopyPicture(HINSTANCE instance, int resource);
  HWND Live() const;

  static constexpr std::uintptr_t kTimerId = 1;

  host::WindowEvents& events_;
  HWND hwnd_ = nullptr;
  HDC screenDc_ = nullptr;  // the window's own DC
  Surface image_;           // the persistent image
  Surface next_;            // what the screen is to show
};

}  // namespace win32
