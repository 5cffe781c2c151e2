// The Windows host: the application, its screen and its windows, drawn
// without flicker through an in-memory copy of what the screen shows.
#pragma once

// Only the handle types: <windows.h> would define macros named like the
// seam's constants.
#include <windef.h>

#include <cstdint>
#include <memory>

#include "host/frame.h"
#include "host/host.h"
#include "host/raster.h"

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

class Win32Window final : public host::Window {
 public:
  Win32Window(host::WindowEvents& events, const host::WindowSettings& settings,
              double twipsPerPixelX, double twipsPerPixelY);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Makes the hidden window, its image and its timer.
  void Create(HINSTANCE instance, const wchar_t* className, const host::WindowSettings& settings);
  void RaiseLoad();
  bool Exists() const { return hwnd_ != nullptr; }

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  win::WindowHandle Handle() override;
  float Top() override;
  void SetTop(float twips) override;
  float Left() override;
  void SetLeft(float twips) override;
  float Width() override;
  void Show() override;
  bool HasPicture() override { return hasPicture_; }
  std::int16_t ScaleMode() override { return scaleMode_; }
  void SetScaleMode(std::int16_t unit) override;
  bool AutoRedraw() override { return autoRedraw_; }
  void SetAutoRedraw(bool on) override { autoRedraw_ = on; }
  float ScaleWidth() override;
  float ScaleHeight() override;
  host::Colour Point(float x, float y) override;
  void SetFillColor(host::Colour colour) override { fillColor_ = colour; }
  void Circle(float x, float y, float radius, host::Colour outline) override;

 private:
  LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void MoveTo(std::int32_t left, std::int32_t top);
  template <class Event>
  void Raise(Event&& event);
  void RaiseMouseDown(std::int16_t button, WPARAM wParam, LPARAM lParam);
  void Paint();
  void ShowDrawing();
  // Copies a box of next_ to a DC of the window and tells the frame whether it got there.
  void CopyToScreen(HDC dc, const host::PixelBox& box);
  void CopyPicture(HINSTANCE instance, int resource);
  HWND Live() const;
  RECT Rect() const;
  // Twips or pixels per pixel, for the current unit.
  double UnitX() const;
  double UnitY() const;

  host::WindowEvents& events_;
  const double twipsPerPixelX_;
  const double twipsPerPixelY_;
  HWND hwnd_ = nullptr;
  HDC screenDc_ = nullptr;  // the window's own DC
  Surface image_;           // the persistent image
  Surface next_;            // what the screen is to show
  Surface shown_;           // what the screen shows now
  host::Frame frame_;       // draws into next_ and tells what differs from shown_
  bool hasPicture_ = false;
  std::int16_t scaleMode_;
  bool autoRedraw_;
  host::Colour fillColor_;
};

class Win32Host final : public host::Host {
 public:
  explicit Win32Host(HINSTANCE instance);
  ~Win32Host() override;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  bool PrevInstance() override { return prevInstance_; }
  host::Text AppPath() override;
  host::Text AppExeName() override;
  float ScreenWidth() override;
  host::Window& CreateForm(const host::WindowSettings& settings,
                           host::WindowEvents& events) override;
  [[noreturn]] void End() override;

  // Runs the message loop until the window is gone; returns the exit code.
  int Run();

 private:
  void RegisterWindowClass(int iconResource);

  // The windows made so far, newest first: a list of its own, as a
  // std::vector's growth brings the library's exception classes along.
  struct OwnedWindow {
    std::unique_ptr<Win32Window> window;
    std::unique_ptr<OwnedWindow> next;
  };

  HINSTANCE instance_;
  host::Text modulePath_;  // the executable's full path; empty if unknown
  bool prevInstance_ = false;
  double twipsPerPixelX_ = 15;
  double twipsPerPixelY_ = 15;
  bool classRegistered_ = false;
  std::unique_ptr<OwnedWindow> windows_;
};

}  // namespace win32
