// The face window's stacking and shape: kept above other windows, by the
// window manager or by raising itself, and cut to the face's outline.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "x11_window.h"

namespace x11 {

namespace {

// Sends a _NET_WM_STATE change to the window manager, as a mapped window must.
void SendState(Connection& connection, ::Window window, bool add, ::Atom state) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = connection.atom(kNetWmState);
  event.xclient.format = 32;
  event.xclient.data.l[0] = add ? 1 : 0;
  event.xclient.data.l[1] = static_cast<long>(state);
  event.xclient.data.l[3] = 1;  // from an application
  XSendEvent(connection.display(), connection.root(), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace

void X11Window::SetAbove(bool above) {
  CheckAlive();
  above_ = above;
  if (!mapped_) {
    WriteState();
  } else {
    SendState(connection_, id_, above, connection_.atom(kNetWmStateAbove));
    if (above) RaiseAbove();
  }
}

// Without a window manager nobody keeps the face above: it raises itself,
// at most once a tick, so two windows that both want the top can't keep
// the processor busy between them.
void X11Window::RaiseAbove() {
  const std::int64_t now = MonotonicNow();
  if (now - lastRaise_ < ticks_.Interval()) {
    raiseWanted_ = true;
    return;
  }
  raiseWanted_ = false;
  lastRaise_ = now;
  XRaiseWindow(display_, id_);
}

void X11Window::OnVisibility(const XVisibilityEvent& visibility) {
  if (visibility.state == VisibilityUnobscured || !above_) return;
  if (!connection_.WindowManagerRuns()) RaiseAbove();
}

// A compositor that took the window in before it was shaped (marco's) may
// shadow it as a rectangle: it learns of the shape only from a change made
// once it manages the window, which it does before mapping it, and weighs
// the shadow again only when the window's opacity is set. Both are told
// anew at each map; the shape and the opacity stay what they were.
void X11Window::OnMapped() {
  if (!connection_.hasShape()) return;
  XShapeCombineShape(display_, id_, ShapeBounding, 0, 0, id_, ShapeBounding, ShapeSet);
  const long opaque = 0xffffffff;
  XChangeProperty(display_, id_, connection_.atom(kNetWmWindowOpacity), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&opaque), 1);
}

bool X11Window::SetShape(const Rectangles& rectangles) {
  CheckAlive();
  if (!connection_.hasShape()) return false;
  std::vector<XRectangle> shape;
  shape.reserve(rectangles.size());
  // X's rectangles are 16 bits a coordinate: the window's own never reach that.
  const auto clamp = [](std::int32_t v) { return std::clamp(v, SHRT_MIN, SHRT_MAX); };
  for (const winapi::RECT& r : rectangles) {
    const std::int32_t left = clamp(r.left);
    const std::int32_t top = clamp(r.top);
    const std::int32_t right = clamp(r.right);
    const std::int32_t bottom = clamp(r.bottom);
    if (right <= left || bottom <= top) continue;
    shape.push_back({static_cast<short>(left), static_cast<short>(top),
                     static_cast<unsigned short>(right - left),
                     static_cast<unsigned short>(bottom - top)});
  }
  const bool set = connection_.Succeeds([&] {
    XShapeCombineRectangles(display_, id_, ShapeBounding, 0, 0, shape.data(),
                            static_cast<int>(shape.size()), ShapeSet, Unsorted);
  });
  if (set && surface_.HasAlpha()) {
    // The compositor goes by alpha, and takes no shape set after the map:
    // the outline is in the pixels too, and all of them go out again.
    surface_.SetOutline(shape.data(), static_cast<int>(shape.size()));
    Invalidate({0, 0, ClientWidth(), ClientHeight()});
  }
  return set;
}

// KWin 6.3 lets presses on the cut-outs through to the window below only
// when the input shape was set after the window was last drawn: so it goes
// again, from the window's own outline, on the tick after a put.
void X11Window::ShapeInputAgain() {
  inputShapeDue_ = false;
  XShapeCombineShape(display_, id_, ShapeInput, 0, 0, id_, ShapeBounding, ShapeSet);
}

}  // namespace x11
