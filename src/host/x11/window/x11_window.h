// The face window on X11: a borderless, shaped top-level window whose
// picture lives in memory and whose eyes go to the screen with XPutImage.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <optional>

#include "canvas.h"
#include "host.h"
#include "x11_display.h"
#include "x11_input.h"
#include "x11_regions.h"
#include "x11_surface.h"

namespace x11 {

class X11Host;

class X11Window final : public host::Canvas {
 public:
  X11Window(X11Host& host, host::WindowEvents& events, const host::WindowSettings& settings,
            double twipsPerPixel);
  ~X11Window() override;

  // Makes the hidden window with its picture, properties and timer.
  void Create(const host::WindowSettings& settings);
  void RaiseLoad();
  ::Window Id() const { return id_; }

  winapi::WindowHandle Handle() override;
  void Show() override;

  // What the seam asks of the window, in root pixels. The rectangle and the
  // pointer come from one XQueryPointer, asked once per event.
  winapi::RECT Rectangle();
  winapi::POINT Pointer();
  void SetAbove(bool above);
  void MoveTo(std::int32_t left, std::int32_t top) override;
  // The window takes the region's rectangles as its shape; false when the
  // server has no SHAPE or refuses them.
  bool SetShape(const Rectangles& rectangles);
  // Moves the window with the pointer from the left button's press until
  // its release, going on with every other event meanwhile.
  void MoveWithPointer();

  // Events (x11_events.cpp).
  void OnEvent(const XEvent& event);
  // Whether the event tells of a window manager that took the screen;
  // one that did shows the window if its map was lost.
  bool OnManagerEvent(const XEvent& event);
  // Ticks the timer when it is due; how long until it is due next.
  void TickIfDue(std::int64_t now);
  int WaitMs(std::int64_t now) const { return ticks_.WaitMs(now); }

 protected:
  // Where it was asked to be until it is shown; where the server has it then.
  winapi::RECT PlacedAt() override;
  // The screen (x11_surface.cpp).
  void Invalidate(const host::PixelBox& box) override;
  void ShowDrawing() override;
  void Put(const host::PixelBox& box) override;

 private:
  // Where the pointer was, on the root, and the window's top-left corner
  // then: a tick's sample, or the press a drag starts from.
  struct PointerAt {
    std::int32_t rootX, rootY;
    std::int32_t originX, originY;
  };

  // The window and its properties (x11_window.cpp).
  void SetProperties(const host::WindowSettings& settings);
  void WriteNormalHints();
  void WriteState();
  void WatchForManagers();
  void OnManagerStarted();
  void WatchMap(std::int64_t first, std::int64_t gap);
  void CheckMapped(std::int64_t now);
  void CheckPlacement();
  const PointerAt& Sample();

  // The surface and its puts (x11_surface.cpp).
  void OnExpose(const XExposeEvent& expose);

  // Stacking and shape (x11_stacking.cpp).
  void RaiseAbove();
  void OnVisibility(const XVisibilityEvent& visibility);
  void OnMapped();
  // Under XWayland the input shape is set again on the tick after a put.
  void ShapeInputAgain();

  // Events (x11_events.cpp).
  template <class Event>
  void Raise(Event&& event);
  void OnButtonPress(const XButtonEvent& press);
  void OnButtonRelease(const XButtonEvent& release);
  void OnMotion(const XMotionEvent& motion);
  void EndMove();
  void OnClientMessage(const XClientMessageEvent& message);

  X11Host& host_;
  Connection& connection_;
  ::Display* display_;
  host::WindowEvents& events_;
  ::Window id_ = None;
  GC gc_ = nullptr;
  Surface surface_;
  bool mapped_ = false;
  int mapChecks_ = 0;  // looks at the map still due, on ticks
  std::int64_t mapCheckAt_ = 0;
  std::int64_t mapCheckGap_ = 0;
  bool placeCheckDue_ = false;  // until the first Expose of a map the program asked for
  bool above_ = false;
  bool skipTaskbar_ = false;
  std::int32_t left_ = 0;  // where the window was last asked to be
  std::int32_t top_ = 0;
  host::PixelBox exposed_;      // waiting for the last Expose of a series
  host::PixelBox invalidated_;  // the persistent image changed there
  std::optional<PointerAt> sample_;
  std::optional<PointerAt> press_;  // the left button is down since this press
  bool dragging_ = false;
  DoubleClicks clicks_;
  TickGrid ticks_;
  std::int64_t lastRaise_ = 0;
  bool raiseWanted_ = false;
  bool inputShapeDue_ = false;  // under XWayland: set again on the next tick
};

}  // namespace x11
