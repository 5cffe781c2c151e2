// What the logic needs of its window host: the window object with its
// drawing operations, the timer, the events, application and screen
// information, creating a window on first use and ending the program.
// The Windows host implements it with the real API, the X11 host with Xlib
// and POSIX; tests use doubles.
#pragma once

#include <cstdint>

#include "runtime.h"
#include "winapi.h"

namespace host {

// Colour value laid out as 0x00BBGGRR.
using Colour = std::uint32_t;

// Coordinate unit codes of a window's drawing operations.
inline constexpr std::int16_t kUnitTwips = 1;
inline constexpr std::int16_t kUnitPixels = 3;

// A window as the logic sees it. Every operation may raise Failure.
// Windows and hosts are what they are, not values: neither is copied.
class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window() = default;

  virtual winapi::WindowHandle Handle() = 0;

  // Position of the top-left corner on the screen and outer width, in twips.
  virtual float Top() = 0;
  virtual void SetTop(float twips) = 0;
  virtual float Left() = 0;
  virtual void SetLeft(float twips) = 0;
  virtual float Width() = 0;

  // Shows the window, not modal and without an owner; returns at once.
  virtual void Show() = 0;

  virtual bool HasPicture() = 0;

  virtual std::int16_t ScaleMode() = 0;
  virtual void SetScaleMode(std::int16_t unit) = 0;

  // While on, drawing goes to the window's image and pixel reads see it.
  virtual bool AutoRedraw() = 0;
  virtual void SetAutoRedraw(bool on) = 0;

  // Extent of the client area, in the current unit.
  virtual float ScaleWidth() = 0;
  virtual float ScaleHeight() = 0;

  // Colour of the window's image at (x, y), in the current unit.
  virtual Colour Point(float x, float y) = 0;

  virtual void SetFillColor(Colour colour) = 0;

  // A full circle: rim in the outline colour, inside in the fill colour.
  virtual void Circle(float x, float y, float radius, Colour outline) = 0;
};

// Events of a window, raised one at a time on the user-interface thread.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // Once, as the window is created, before it is first used or shown.
  virtual void Load(Window& me) = 0;
  // button: 1 left, 2 right, 4 middle.
  virtual void MouseDown(std::int16_t button, std::int16_t shift, float x, float y) = 0;
  virtual void DblClick() = 0;
  virtual void TimerTick() = 0;
};

// The fixed settings a window is created from.
struct WindowSettings {
  const char16_t* title;
  float leftTwips;
  float topTwips;
  float clientWidthTwips;
  float clientHeightTwips;
  Colour backColor;
  Colour fillColor;
  std::int16_t scaleMode;
  bool autoRedraw;
  bool showInTaskbar;
  int pictureResource;  // 0: no picture
  int iconResource;
  std::uint32_t timerIntervalMs;  // 0: no timer
};

// The application, its screen, creating windows and ending.
class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;

  // True when another copy of the program is already running.
  virtual bool PrevInstance() = 0;
  // Folder of the executable, with or without a trailing backslash.
  virtual language::Text AppPath() = 0;
  // The executable's file name without its extension.
  virtual language::Text AppExeName() = 0;

  // How the host's file system names files: the separator between a
  // folder's name and what it holds ("\" on Windows); whether a path names
  // one place whatever the current folder; whether names match without
  // regard to case, so that re-casing a path keeps naming the same file.
  virtual char16_t PathSeparator() = 0;
  virtual bool IsFullPath(const language::Text& path) = 0;
  virtual bool PathsIgnoreCase() = 0;

  virtual float ScreenWidth() = 0;  // twips

  // Creates a hidden window whose timer starts ticking, and raises its load
  // event before returning it. The host owns the window from then on.
  virtual Window& CreateForm(const WindowSettings& settings, WindowEvents& events) = 0;

  // Ends the program at once and closes its window; does not return.
  [[noreturn]] virtual void End() = 0;
};

}  // namespace host
