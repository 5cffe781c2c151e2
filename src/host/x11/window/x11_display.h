// The X11 host's connection to the X server: the display, its default
// screen, the atoms the program names (interned once, in one round trip),
// and one handler for X's errors.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "x11_clock.h"
#include "x11_monitors.h"

namespace x11 {

enum AtomName {
  kWmProtocols,
  kWmDeleteWindow,
  kWmClientMachine,
  kNetWmName,
  kNetWmPid,
  kNetWmIcon,
  kNetWmState,
  kNetWmStateAbove,
  kNetWmStateSkipTaskbar,
  kNetWmStateSkipPager,
  kNetWmWindowType,
  kNetWmWindowTypeUtility,
  kNetWmWindowOpacity,
  kWmScreenSelection,  // WM_S<screen>, owned by the window manager
  kNetSupportingWmCheck,
  kMotifWmHints,
  kUtf8String,
  kInstanceSelection,
  kAtomCount
};

class Connection {
 public:
  // Opens the display DISPLAY names; nullptr when there is none to open.
  // Nothing but the program's own line reaches standard error.
  static std::unique_ptr<Connection> Open();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  ::Display* display() const { return display_; }
  ::Window root() const { return root_; }
  int screen() const { return screen_; }
  ::Atom atom(AtomName name) const { return atoms_[name]; }
  bool hasShape() const { return hasShape_; }
  // XFlush, but none where nothing waits to be sent and the last request
  // was answered: then there is nothing to send and nothing to take in,
  // and the read XFlush makes would find nothing. What Xlib has read is
  // in its queue, where XEventsQueued's QueuedAlready finds it.
  void Flush();
  // XFixes tells of each new owner of the selection (a window manager's,
  // a settings manager's), at no cost meanwhile; nothing without XFixes.
  void FollowSelection(::Atom selection);
  // The event as XFixes' news of a followed selection's owner; else nullptr.
  const XFixesSelectionNotifyEvent* SelectionChange(const XEvent& event) const;

  // Twips per pixel from the desktop's Xft.dpi setting, 96 dots per inch
  // where there is none: the server's own millimetre figures are not what
  // desktops go by.
  double TwipsPerPixel() const;

  // The monitors, the primary one first: RandR's monitors, asked for
  // without libXrandr; on a server without them (older than RandR 1.5)
  // the CRTCs that show something, the primary output's first, through
  // libXrandr; else the whole screen. Never empty.
  std::vector<Monitor> Monitors() const;
  // The first of them: RandR's primary monitor, else its first.
  Monitor PrimaryMonitor() const;

  // Whether an EWMH window manager runs now. Its check window can outlive
  // it (after a kill), so the window must name itself too.
  bool WindowManagerRuns() const;

  // Runs the requests of a call through the server and tells whether any of
  // them failed; a round trip, so only where the answer matters. Errors of
  // earlier requests, reported meanwhile, carry earlier serials.
  template <class Requests>
  bool Succeeds(Requests&& requests) {
    const unsigned long first = NextRequest(display_);
    requests();
    XSync(display_, False);
    return !FailedSince(first);
  }

 private:
  explicit Connection(::Display* display);
  static bool FailedSince(unsigned long serial);

  ::Display* display_;
  int screen_;
  ::Window root_;
  ::Atom atoms_[kAtomCount] = {};
  bool hasShape_ = false;
  bool fixesAsked_ = false;
  int selectionNotify_ = 0;  // XFixes' SelectionNotify, 0 without XFixes
};

// The program's one line on standard error when it has no display.
void SayNoDisplay();

}  // namespace x11
