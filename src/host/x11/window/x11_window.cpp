// The face window itself: making it with its hints and properties, where it
// is and where the pointer is, and seeing that its map holds while a window
// manager starts.
#include "x11_window.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "failure.h"
#include "runtime.h"
#include "utf8.h"
#include "x11_artwork.h"
#include "x11_host.h"

namespace x11 {

namespace {

// _MOTIF_WM_HINTS: flags (decorations given), functions, decorations (none),
// input mode, status.
constexpr long kMotifDecorations = 2;

}  // namespace

X11Window::X11Window(X11Host& host, host::WindowEvents& events,
                     const host::WindowSettings& settings, double twipsPerPixel)
    : Canvas(settings, twipsPerPixel, twipsPerPixel),
      host_(host),
      connection_(host.connection()),
      display_(connection_.display()),
      events_(events) {}

X11Window::~X11Window() {
  if (gc_ != nullptr) XFreeGC(display_, gc_);
  if (id_ != None) XDestroyWindow(display_, id_);
}

void X11Window::Create(const host::WindowSettings& settings) {
  const std::int32_t width = ClientWidth();
  const std::int32_t height = ClientHeight();
  surface_.Create(settings, width, height);
  UsePixels(surface_.Image(), surface_.Next(), settings.pictureResource != 0);

  left_ = CreatedLeft();
  top_ = CreatedTop();
  XSetWindowAttributes attributes{};
  // No background: the picture covers every exposed pixel, and the server
  // painting one first would flicker.
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  // StructureNotifyMask: a window destroyed by another client is learnt of.
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask |
                          VisibilityChangeMask | StructureNotifyMask;
  surface_.ChooseVisual(display_, connection_.screen());
  unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask;
  if (surface_.ColormapOf() != None) {
    attributes.colormap = surface_.ColormapOf();
    mask |= CWColormap;
  }
  id_ = XCreateWindow(display_, connection_.root(), left_, top_, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, surface_.Depth(), InputOutput,
                      surface_.VisualOf(), mask, &attributes);
  if (id_ == None) language::Fail("XCreateWindow");
  SetAlive(true);
  WatchForManagers();
  skipTaskbar_ = !settings.showInTaskbar;
  SetProperties(settings);
  gc_ = XCreateGC(display_, id_, 0, nullptr);
  surface_.MakeImage();
  ticks_ = TickGridFor(settings, MonotonicNow());
}

void X11Window::SetProperties(const host::WindowSettings& settings) {
  const std::string title = host::ToUtf8(settings.title);
  const auto titleBytes = reinterpret_cast<const unsigned char*>(title.c_str());
  const int titleLength = static_cast<int>(title.size());
  XChangeProperty(display_, id_, XA_WM_NAME, XA_STRING, 8, PropModeReplace, titleBytes,
                  titleLength);
  XChangeProperty(display_, id_, connection_.atom(kNetWmName), connection_.atom(kUtf8String), 8,
                  PropModeReplace, titleBytes, titleLength);

  char name[] = "VorlaneSkellup";
  XClassHint classHint{name, name};
  XSetClassHint(display_, id_, &classHint);

  // _NET_WM_PID goes with the machine it is valid on.
  char machine[HOST_NAME_MAX + 1] = {};
  if (gethostname(machine, sizeof machine - 1) == 0) {
    XChangeProperty(display_, id_, connection_.atom(kWmClientMachine), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<unsigned char*>(machine),
                    static_cast<int>(std::strlen(machine)));
    const long pid = getpid();
    XChangeProperty(display_, id_, connection_.atom(kNetWmPid), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }

  ::Atom protocols[] = {connection_.atom(kWmDeleteWindow)};
  XSetWMProtocols(display_, id_, protocols, 1);

  WriteNormalHints();

  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMHints(display_, id_, &hints);

  // A small window of its own that stays around: managers keep such a
  // utility window floating, untitled and placed where it asks.
  const ::Atom type = connection_.atom(kNetWmWindowTypeUtility);
  XChangeProperty(display_, id_, connection_.atom(kNetWmWindowType), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);

  const long motif[5] = {kMotifDecorations, 0, 0, 0, 0};
  XChangeProperty(display_, id_, connection_.atom(kMotifWmHints), connection_.atom(kMotifWmHints),
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);

  std::vector<unsigned long> icon;
  const bool hasIcon =
      settings.iconResource != 0 && DecodeIcon(BuiltInArtwork(settings.iconResource), icon);
  if (settings.iconResource != 0) ReleaseArtwork(BuiltInArtwork(settings.iconResource));
  if (hasIcon) {
    XChangeProperty(display_, id_, connection_.atom(kNetWmIcon), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()),
                    static_cast<int>(icon.size()));
  }
  WriteState();
}

// Placed where the program says, not where a window manager likes; the
// position is the client area's, whatever frame the manager adds; the size
// is fixed.
void X11Window::WriteNormalHints() {
  XSizeHints size{};
  size.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
  size.x = left_;
  size.y = top_;
  size.width = size.min_width = size.max_width = ClientWidth();
  size.height = size.min_height = size.max_height = ClientHeight();
  size.win_gravity = StaticGravity;
  XSetWMNormalHints(display_, id_, &size);
}

// Before the window is first mapped its state is a property of its own;
// the window manager reads it at the map.
void X11Window::WriteState() {
  ::Atom states[3];
  int count = 0;
  if (above_) states[count++] = connection_.atom(kNetWmStateAbove);
  if (skipTaskbar_) {
    states[count++] = connection_.atom(kNetWmStateSkipTaskbar);
    states[count++] = connection_.atom(kNetWmStateSkipPager);
  }
  XChangeProperty(display_, id_, connection_.atom(kNetWmState), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states), count);
}

// A window manager that comes up takes the screen's WM_S selection: XFixes
// tells of each new owner, at no cost meanwhile.
void X11Window::WatchForManagers() {
  connection_.FollowSelection(connection_.atom(kWmScreenSelection));
}

bool X11Window::OnManagerEvent(const XEvent& event) {
  const XFixesSelectionNotifyEvent* notify = connection_.SelectionChange(event);
  if (notify == nullptr) return false;
  if (notify->selection == connection_.atom(kWmScreenSelection) && notify->owner != None) {
    OnManagerStarted();
  }
  return true;
}

// A manager that is starting can hold a map back until something else
// reaches it (openbox), or lose it: the window is looked at a few times,
// further and further apart, and mapped again while it is not. A new
// manager is looked at at once.
void X11Window::WatchMap(std::int64_t first, std::int64_t gap) {
  mapChecks_ = 5;
  mapCheckAt_ = first;
  mapCheckGap_ = gap;
}

void X11Window::OnManagerStarted() {
  if (id_ == None || !mapped_) return;
  const std::int64_t now = MonotonicNow();
  WatchMap(now, ticks_.Interval());
  CheckMapped(now);
}

void X11Window::CheckMapped(std::int64_t now) {
  if (id_ == None || now < mapCheckAt_) return;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, id_, &attributes) == 0 || attributes.map_state != IsUnmapped) {
    mapChecks_ = 0;
    return;
  }
  --mapChecks_;
  mapCheckAt_ = now + mapCheckGap_;
  mapCheckGap_ *= 2;
  // Withdrawn meanwhile: the manager reads where and how it is to be anew.
  WriteNormalHints();
  WriteState();
  placeCheckDue_ = true;
  XMapWindow(display_, id_);
}

// Some managers move a window near a screen edge to the edge when they
// first map it; it is asked once more for its place.
void X11Window::CheckPlacement() {
  placeCheckDue_ = false;
  const PointerAt& sample = Sample();
  if (sample.originX == left_ && sample.originY == top_) return;
  XMoveWindow(display_, id_, left_, top_);
  sample_.reset();
}

winapi::WindowHandle X11Window::Handle() {
  CheckAlive();
  return static_cast<winapi::WindowHandle>(id_);
}

// --- Place and pointer ---

winapi::RECT X11Window::PlacedAt() {
  CheckAlive();
  if (mapped_) return Rectangle();
  return {left_, top_, left_ + ClientWidth(), top_ + ClientHeight()};
}

void X11Window::MoveTo(std::int32_t left, std::int32_t top) {
  CheckAlive();
  left_ = left;
  top_ = top;
  XMoveWindow(display_, id_, left, top);
  if (!mapped_) WriteNormalHints();  // where a window manager puts it when it comes up
  sample_.reset();
}

void X11Window::Show() {
  CheckAlive();
  // Placed on the primary monitor: the position counted from its corner.
  if (const auto origin = host_.TakeScreenOrigin(); origin && !mapped_) {
    MoveTo(left_ + origin->x, top_ + origin->y);
  }
  XMapWindow(display_, id_);
  mapped_ = true;
  placeCheckDue_ = true;
  const std::int64_t now = MonotonicNow();
  // The map is looked at on the ticks after a start.
  WatchMap(now + 2 * ticks_.Interval(), 2 * ticks_.Interval());
}

const X11Window::PointerAt& X11Window::Sample() {
  if (!sample_) {
    ::Window root = None;
    ::Window child = None;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned mask = 0;
    if (XQueryPointer(display_, id_, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask)) {
      sample_ = PointerAt{rootX, rootY, rootX - windowX, rootY - windowY};
    } else {
      // The pointer is on another screen: the window's place is asked apart.
      int x = 0;
      int y = 0;
      XTranslateCoordinates(display_, id_, connection_.root(), 0, 0, &x, &y, &child);
      sample_ = PointerAt{rootX, rootY, x, y};
    }
  }
  return *sample_;
}

winapi::RECT X11Window::Rectangle() {
  CheckAlive();
  const PointerAt& sample = Sample();
  return {sample.originX, sample.originY, sample.originX + ClientWidth(),
          sample.originY + ClientHeight()};
}

winapi::POINT X11Window::Pointer() {
  CheckAlive();
  return {Sample().rootX, Sample().rootY};
}

}  // namespace x11
