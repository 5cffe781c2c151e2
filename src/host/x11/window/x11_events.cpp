// The face window's events: X's events become the logic's, one at a time,
// and the move with the pointer runs the same event loop until the release.
#include <X11/Xlib.h>

#include "x11_host.h"
#include "x11_window.h"

namespace x11 {

namespace {

// The logic's button codes: 1 left, 2 right, 4 middle. The wheel and the
// side buttons raise nothing, as on Windows.
std::int16_t ButtonCode(unsigned button) {
  switch (button) {
    case Button1:
      return 1;
    case Button2:
      return 4;
    case Button3:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

namespace {

// The settings a handler writes reach each file in one save, when it
// returns (or ends the program, X11Host::Quit).
class HandlerWrites {
 public:
  explicit HandlerWrites(ProfileWrites& writes) : writes_(writes) { writes_.Open(); }
  ~HandlerWrites() { writes_.Close(); }
  HandlerWrites(const HandlerWrites&) = delete;
  HandlerWrites& operator=(const HandlerWrites&) = delete;

 private:
  ProfileWrites& writes_;
};

}  // namespace

// The shared raise, with each event asking the server for the pointer at
// most once and the handler's writes saved before its drawing goes out.
template <class Event>
void X11Window::Raise(Event&& event) {
  sample_.reset();
  Canvas::Raise([&] {
    const HandlerWrites writes(host_.Writes());
    event();
  });
  sample_.reset();
}

void X11Window::RaiseLoad() {
  Raise([&] { events_.Load(*this); });
}

void X11Window::OnEvent(const XEvent& event) {
  switch (event.type) {
    case Expose:
      OnExpose(event.xexpose);
      break;
    case ButtonPress:
      OnButtonPress(event.xbutton);
      break;
    case ButtonRelease:
      OnButtonRelease(event.xbutton);
      break;
    case MotionNotify:
      OnMotion(event.xmotion);
      break;
    case VisibilityNotify:
      OnVisibility(event.xvisibility);
      break;
    case MapNotify:
      OnMapped();
      break;
    case ClientMessage:
      OnClientMessage(event.xclient);
      break;
    case DestroyNotify:
      // Destroyed by another client: the program ends without saving, as
      // when the window is closed.
      if (event.xdestroywindow.window == id_) {
        id_ = None;
        SetAlive(false);
        host_.Quit(0);
      }
      break;
    default:
      break;
  }
}

void X11Window::TickIfDue(std::int64_t now) {
  if (!ticks_.Due(now)) return;
  if (raiseWanted_) RaiseAbove();
  if (mapChecks_ > 0) CheckMapped(now);
  if (inputShapeDue_) ShapeInputAgain();
  Raise([&] { events_.TimerTick(); });
}

void X11Window::OnButtonPress(const XButtonEvent& press) {
  if (dragging_) {
    // Another left press: the release was lost with a grab someone broke.
    if (press.button == Button1) EndMove();
    return;  // other buttons do nothing during the move, as under Windows
  }
  const std::int16_t button = ButtonCode(press.button);
  if (button == 0) return;
  const bool doubleClick = clicks_.Press(press.button, static_cast<std::uint32_t>(press.time),
                                         press.x_root, press.y_root, host_.DoubleClick());
  if (button == 1)
    press_ = PointerAt{press.x_root, press.y_root, press.x_root - press.x, press.y_root - press.y};
  if (doubleClick) {
    Raise([&] { events_.DblClick(); });
    return;
  }
  const std::int16_t shift = PressShift(press.state);
  const UnitPoint at = PressAt(press.x, press.y);
  Raise([&] { events_.MouseDown(button, shift, at.x, at.y); });
}

void X11Window::OnButtonRelease(const XButtonEvent& release) {
  if (release.button != Button1) return;
  if (dragging_ && press_) {
    MoveTo(press_->originX + release.x_root - press_->rootX,
           press_->originY + release.y_root - press_->rootY);
  }
  EndMove();
}

void X11Window::EndMove() {
  press_.reset();
  dragging_ = false;
}

void X11Window::OnMotion(const XMotionEvent& first) {
  if (!dragging_ || !press_) return;
  if ((first.state & Button1Mask) == 0) {
    EndMove();  // the release went elsewhere
    return;
  }
  // Only the newest position counts: motion queued behind it is dropped.
  XMotionEvent motion = first;
  XEvent later;
  while (XCheckTypedWindowEvent(display_, id_, MotionNotify, &later)) motion = later.xmotion;
  MoveTo(press_->originX + motion.x_root - press_->rootX,
         press_->originY + motion.y_root - press_->rootY);
}

// The press's own grab brings every motion and the release to this window,
// wherever the pointer goes; the event loop goes on meanwhile, so the eyes
// keep following. Returns at the release.
void X11Window::MoveWithPointer() {
  if (!press_ || dragging_) return;
  dragging_ = true;
  while (dragging_ && id_ != None) host_.WaitAndDispatch();
}

// A close that is not the double-click: the program ends without saving.
void X11Window::OnClientMessage(const XClientMessageEvent& message) {
  if (message.message_type == connection_.atom(kWmProtocols) && message.format == 32 &&
      static_cast<::Atom>(message.data.l[0]) == connection_.atom(kWmDeleteWindow)) {
    host_.Quit(0);
  }
}

}  // namespace x11
