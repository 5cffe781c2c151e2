#include "host/x11/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace x11 {

namespace {

// In AtomName's order.
const char* const kAtomNames[kAtomCount] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_CLIENT_MACHINE",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_ICON",
    "_NET_WM_STATE",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "WM_S0",  // the default screen's number goes in its place
    "_NET_SUPPORTING_WM_CHECK",
    "_MOTIF_WM_HINTS",
    "UTF8_STRING",
    // Owned by the copy that runs, per display (see x11_instance.cpp).
    "VorlaneSkellup.fMouseWatch",
};

// The serial of the latest failed request; 0, which no request has, for none.
unsigned long lastFailed = 0;

// X reports a failed request long after it was made. Nothing the program
// asks for is worth ending it over (a window that vanished, a shape the
// server refused), so every error is noted and the program goes on;
// Connection::Succeeds reads the note where an answer matters.
int NoteError(::Display*, XErrorEvent* error) {
  lastFailed = std::max(lastFailed, error->serial);
  return 0;
}

// The connection is gone (the server ended): the program ends with it,
// quietly and without saving, as when its window is closed.
int ConnectionLost(::Display*) { _exit(1); }

// The window that a property of window names, or None.
::Window WindowProperty(::Display* display, ::Window window, ::Atom property) {
  ::Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  ::Window found = None;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    found = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace

std::unique_ptr<Connection> Connection::Open() {
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  return std::unique_ptr<Connection>(new Connection(display));
}

Connection::Connection(::Display* display)
    : display_(display), screen_(DefaultScreen(display)), root_(RootWindow(display, screen_)) {
  XSetErrorHandler(NoteError);
  XSetIOErrorHandler(ConnectionLost);
  XInternAtoms(display_, const_cast<char**>(kAtomNames), kAtomCount, False, atoms_);
  if (screen_ != 0) {
    const std::string selection = "WM_S" + std::to_string(screen_);
    atoms_[kWmScreenSelection] = XInternAtom(display_, selection.c_str(), False);
  }
  int event = 0;
  int error = 0;
  hasShape_ = XShapeQueryExtension(display_, &event, &error) != 0;
}

Connection::~Connection() { XCloseDisplay(display_); }

bool Connection::FailedSince(unsigned long serial) { return lastFailed >= serial; }

double Connection::TwipsPerPixel() const {
  double dotsPerInch = 96;
  if (const char* resources = XResourceManagerString(display_)) {
    XrmInitialize();
    if (XrmDatabase database = XrmGetStringDatabase(resources)) {
      char* type = nullptr;
      XrmValue value{};
      if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        char* end = nullptr;
        const double read = std::strtod(value.addr, &end);
        // Anything but a plausible figure is ignored, as desktops do.
        if (end != value.addr && std::isfinite(read) && read >= 1 && read <= 10000) {
          dotsPerInch = read;
        }
      }
      XrmDestroyDatabase(database);
    }
  }
  return 1440.0 / dotsPerInch;
}

namespace {

// libXrandr, with libXrender beneath it, serves only the first start's
// placement: loaded then, it costs every other start nothing (about 90 KB
// of resident pages). It stays loaded: Xlib calls back into it when the
// connection closes. Without it, the screen is the monitor.
struct RandR {
  decltype(&XRRQueryExtension) queryExtension;
  decltype(&XRRGetScreenResourcesCurrent) getScreenResourcesCurrent;
  decltype(&XRRFreeScreenResources) freeScreenResources;
  decltype(&XRRGetOutputPrimary) getOutputPrimary;
  decltype(&XRRGetOutputInfo) getOutputInfo;
  decltype(&XRRFreeOutputInfo) freeOutputInfo;
  decltype(&XRRGetCrtcInfo) getCrtcInfo;
  decltype(&XRRFreeCrtcInfo) freeCrtcInfo;

  bool Load() {
    void* library = dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) return false;
    const auto find = [&](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      return function != nullptr;
    };
    return find(queryExtension, "XRRQueryExtension") &&
           find(getScreenResourcesCurrent, "XRRGetScreenResourcesCurrent") &&
           find(freeScreenResources, "XRRFreeScreenResources") &&
           find(getOutputPrimary, "XRRGetOutputPrimary") &&
           find(getOutputInfo, "XRRGetOutputInfo") && find(freeOutputInfo, "XRRFreeOutputInfo") &&
           find(getCrtcInfo, "XRRGetCrtcInfo") && find(freeCrtcInfo, "XRRFreeCrtcInfo");
  }
};

}  // namespace

std::int32_t Connection::PrimaryMonitorWidth() const {
  std::int32_t width = DisplayWidth(display_, screen_);
  RandR randr{};
  if (!randr.Load()) return width;
  int event = 0;
  int error = 0;
  if (!randr.queryExtension(display_, &event, &error)) return width;
  XRRScreenResources* resources = randr.getScreenResourcesCurrent(display_, root_);
  if (resources == nullptr) return width;
  const auto crtcWidth = [&](RRCrtc crtc) -> std::int32_t {
    if (crtc == None) return 0;
    XRRCrtcInfo* info = randr.getCrtcInfo(display_, resources, crtc);
    if (info == nullptr) return 0;
    const std::int32_t shown = info->mode != None ? static_cast<std::int32_t>(info->width) : 0;
    randr.freeCrtcInfo(info);
    return shown;
  };
  std::int32_t found = 0;
  if (const RROutput primary = randr.getOutputPrimary(display_, root_); primary != None) {
    if (XRROutputInfo* output = randr.getOutputInfo(display_, resources, primary)) {
      found = crtcWidth(output->crtc);
      randr.freeOutputInfo(output);
    }
  }
  for (int i = 0; found == 0 && i < resources->ncrtc; ++i) found = crtcWidth(resources->crtcs[i]);
  randr.freeScreenResources(resources);
  return found > 0 ? found : width;
}

bool Connection::WindowManagerRuns() const {
  const ::Atom check = atom(kNetSupportingWmCheck);
  const ::Window named = WindowProperty(display_, root_, check);
  return named != None && WindowProperty(display_, named, check) == named;
}

std::int64_t MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace x11
