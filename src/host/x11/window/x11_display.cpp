#include "x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xlibint.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/randrproto.h>
#include <X11/extensions/shape.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
// Xlibint.h's, which would hide std::min and std::max.
#undef min
#undef max

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "x11_desktop.h"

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
    "_NET_WM_WINDOW_OPACITY",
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

// Standard error while the display is being opened, kept aside; -1 else.
int heldErrors = -1;

// Why the display could not be opened where that was the system's want of
// descriptors (EMFILE, ENFILE); 0 else.
int openError = 0;

void RestoreErrors() {
  if (heldErrors < 0) return;
  dup2(heldErrors, STDERR_FILENO);
  close(heldErrors);
  heldErrors = -1;
}

// How many descriptors are free, up to three, counted by opening them;
// where fewer, lacking is EMFILE or ENFILE if that was why (0 else).
int FreeDescriptors(int& lacking) {
  int opened[3];
  int count = 0;
  lacking = 0;
  while (count < 3) {
    opened[count] = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (opened[count] < 0) {
      if (errno == EMFILE || errno == ENFILE) lacking = errno;
      break;
    }
    ++count;
  }
  for (int i = 0; i < count; ++i) close(opened[i]);
  return count;
}

// The connection is gone (the server ended): the program ends with it,
// quietly and without saving, as when its window is closed. While it was
// still being opened, the start failed: the program says so, in its words.
int ConnectionLost(::Display*) {
  if (heldErrors >= 0) {
    RestoreErrors();
    SayNoDisplay();
  }
  _exit(1);
}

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

void SayNoDisplay() {
  if (openError != 0) {
    std::fprintf(stderr, "VorlaneSkellup: cannot open display \"%s\": %s\n", XDisplayName(nullptr),
                 std::strerror(openError));
  } else {
    std::fprintf(stderr, "VorlaneSkellup: cannot open display \"%s\"\n", XDisplayName(nullptr));
  }
}

std::unique_ptr<Connection> Connection::Open() {
  // Before the connection: the server may go away while it is opened.
  XSetErrorHandler(NoteError);
  XSetIOErrorHandler(ConnectionLost);
  // Opening takes a descriptor for the connection and, for a moment, one
  // to read the server's cookie (XAUTHORITY). libxcb writes a server's
  // refusal (authorisation, too many clients) straight to standard error:
  // where a third descriptor is free for a copy of it, it goes nowhere
  // while the display opens, and the program says why it ends itself.
  int lacking = 0;
  const int spare = FreeDescriptors(lacking);
  if (spare == 3) {
    heldErrors = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (heldErrors >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0) close(nowhere);
  }
  ::Display* display = XOpenDisplay(nullptr);
  RestoreErrors();
  if (display == nullptr) {
    // Without the two it needs, that is what failed, not the display.
    if (spare < 2) openError = lacking;
    return nullptr;
  }
  return std::unique_ptr<Connection>(new Connection(display));
}

Connection::Connection(::Display* display)
    : display_(display), screen_(DefaultScreen(display)), root_(RootWindow(display, screen_)) {
  XInternAtoms(display_, const_cast<char**>(kAtomNames), kAtomCount, False, atoms_);
  if (screen_ != 0) {
    const std::string selection = "WM_S" + std::to_string(screen_);
    atoms_[kWmScreenSelection] = XInternAtom(display_, selection.c_str(), False);
  }
  int event = 0;
  int error = 0;
  hasShape_ = XShapeQueryExtension(display_, &event, &error) != 0;
}

// XFixes is asked of at the first selection followed, not at the start: a
// second copy, which ends at once, never needs it.
void Connection::FollowSelection(::Atom selection) {
  if (!fixesAsked_) {
    fixesAsked_ = true;
    int event = 0;
    int error = 0;
    if (XFixesQueryExtension(display_, &event, &error) != 0) {
      selectionNotify_ = event + XFixesSelectionNotify;
    }
  }
  if (selectionNotify_ == 0) return;
  XFixesSelectSelectionInput(display_, root_, selection, XFixesSetSelectionOwnerNotifyMask);
}

const XFixesSelectionNotifyEvent* Connection::SelectionChange(const XEvent& event) const {
  if (selectionNotify_ == 0 || event.type != selectionNotify_) return nullptr;
  return reinterpret_cast<const XFixesSelectionNotifyEvent*>(&event);
}

Connection::~Connection() { XCloseDisplay(display_); }

void Connection::Flush() {
  // Nothing waits to be sent and the last request sent was answered: Xlib
  // took in all the socket brought with the answer, so a flush would find
  // nothing to send and nothing to read. A request sent since, without an
  // answer, may have had events read in while it was written: those the
  // flush takes in.
  if (display_->bufptr == display_->buffer && display_->last_request_read == display_->request) {
    return;
  }
  XFlush(display_);
}

bool Connection::FailedSince(unsigned long serial) { return lastFailed >= serial; }

double Connection::TwipsPerPixel() const {
  double dotsPerInch = 96;
  if (const char* resources = XResourceManagerString(display_)) {
    XrmInitialize();
    if (XrmDatabase database = XrmGetStringDatabase(resources)) {
      char* type = nullptr;
      XrmValue value{};
      if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        dotsPerInch = DotsPerInch(value.addr);
      }
      XrmDestroyDatabase(database);
    }
  }
  return 1440.0 / dotsPerInch;
}

namespace {

// RandR's monitors, asked for over the program's own connection: with
// libXrandr (and libXrender beneath it) loaded for them, the program's
// peak was 100 to 300 KB more. None where the server has no monitors to
// give (older than RandR 1.5), failed a request (the error noted as every
// error is) or sent a reply that is not well formed.
std::optional<std::vector<Monitor>> RandRMonitors(::Display* dpy, int opcode, ::Window root) {
  // More words than ten thousand monitors take.
  constexpr CARD32 kMostWords = 1u << 16;
  const auto done = [dpy] {
    UnlockDisplay(dpy);
    SyncHandle();
  };
  LockDisplay(dpy);
  // A client tells the version it speaks before it asks anything else.
  auto* version = static_cast<xRRQueryVersionReq*>(
      _XGetRequest(dpy, static_cast<CARD8>(opcode), sz_xRRQueryVersionReq));
  version->randrReqType = X_RRQueryVersion;
  version->majorVersion = 1;
  version->minorVersion = 5;
  xRRQueryVersionReply spoken{};
  if (!_XReply(dpy, reinterpret_cast<xReply*>(&spoken), 0, xTrue) ||
      !(spoken.majorVersion > 1 || (spoken.majorVersion == 1 && spoken.minorVersion >= 5))) {
    done();
    return std::nullopt;
  }
  auto* request = static_cast<xRRGetMonitorsReq*>(
      _XGetRequest(dpy, static_cast<CARD8>(opcode), sz_xRRGetMonitorsReq));
  request->randrReqType = X_RRGetMonitors;
  request->window = static_cast<CARD32>(root);
  request->get_active = xTrue;
  xRRGetMonitorsReply head{};
  if (!_XReply(dpy, reinterpret_cast<xReply*>(&head), 0, xFalse)) {
    done();
    return std::nullopt;
  }
  if (head.length > kMostWords) {
    _XEatDataWords(dpy, head.length);
    done();
    return std::nullopt;
  }
  std::vector<unsigned char> reply(sz_xRRGetMonitorsReply + std::size_t{head.length} * 4);
  std::memcpy(reply.data(), &head, sz_xRRGetMonitorsReply);
  _XRead(dpy, reinterpret_cast<char*>(reply.data() + sz_xRRGetMonitorsReply),
         static_cast<long>(head.length) * 4);
  done();
  return ReadMonitors(reply.data(), reply.size());
}

// libXrandr, with libXrender beneath it (100 to 300 KB of the peak), only
// for a server without RandR 1.5's monitors: loaded then. It stays loaded:
// Xlib calls back into it when the connection closes. Without it, the
// screen is the monitor.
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

std::vector<Monitor> Connection::Monitors() const {
  const std::vector<Monitor> screen{
      {0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)}};
  int opcode = 0;
  int event = 0;
  int error = 0;
  if (!XQueryExtension(display_, "RANDR", &opcode, &event, &error)) return screen;
  // The monitors the desktop is split into (xrandr --setmonitor among
  // them). Where there are none, the CRTCs may still show something.
  if (std::optional<std::vector<Monitor>> monitors = RandRMonitors(display_, opcode, root_);
      monitors && !monitors->empty()) {
    return *std::move(monitors);
  }
  RandR randr{};
  if (!randr.Load() || !randr.queryExtension(display_, &event, &error)) return screen;
  // The primary one goes first; the others keep the server's order.
  MonitorList found;
  XRRScreenResources* resources = randr.getScreenResourcesCurrent(display_, root_);
  if (resources == nullptr) return screen;
  RRCrtc primaryCrtc = None;
  if (const RROutput primary = randr.getOutputPrimary(display_, root_); primary != None) {
    if (XRROutputInfo* output = randr.getOutputInfo(display_, resources, primary)) {
      primaryCrtc = output->crtc;
      randr.freeOutputInfo(output);
    }
  }
  // The CRTCs that show something.
  for (int i = 0; i < resources->ncrtc; ++i) {
    XRRCrtcInfo* info = randr.getCrtcInfo(display_, resources, resources->crtcs[i]);
    if (info == nullptr) continue;
    if (info->mode != None) {
      found.Add({info->x, info->y, static_cast<std::int32_t>(info->width),
                 static_cast<std::int32_t>(info->height)},
                resources->crtcs[i] == primaryCrtc);
    }
    randr.freeCrtcInfo(info);
  }
  randr.freeScreenResources(resources);
  std::vector<Monitor> crtcs = found.Take();
  return crtcs.empty() ? screen : crtcs;
}

Monitor Connection::PrimaryMonitor() const { return Monitors().front(); }

bool Connection::WindowManagerRuns() const {
  const ::Atom check = atom(kNetSupportingWmCheck);
  const ::Window named = WindowProperty(display_, root_, check);
  return named != None && WindowProperty(display_, named, check) == named;
}

}  // namespace x11
