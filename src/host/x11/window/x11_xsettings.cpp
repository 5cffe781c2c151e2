// The desktop's double-click time and distance, as its XSETTINGS manager
// (XFCE's, GNOME's, MATE's, Cinnamon's) announces them to GTK and Qt
// programs: a property of the window that owns _XSETTINGS_S<screen>. Read
// when the event loop starts, again whenever the manager changes it, and
// from each manager that comes up later.
#include <X11/Xlib.h>

#include <cstdio>

#include "x11_desktop.h"
#include "x11_host.h"

namespace x11 {

namespace {

// Settings properties hold a few kilobytes; a larger one is not read.
constexpr long kLongestSettings = 256 * 1024 / 4;  // in 32-bit units

}  // namespace

void X11Host::FollowDesktopSettings() {
  ::Display* display = connection_.display();
  char selection[32];
  std::snprintf(selection, sizeof selection, "_XSETTINGS_S%d", connection_.screen());
  char property[] = "_XSETTINGS_SETTINGS";
  char* names[] = {selection, property};
  ::Atom atoms[2] = {None, None};
  // Made atoms even where no manager ran yet: one may start later.
  XInternAtoms(display, names, 2, False, atoms);
  settingsSelection_ = atoms[0];
  settingsProperty_ = atoms[1];
  // A manager that takes the selection later is told of, as a window
  // manager is; followed before the owner is asked, so that none is missed.
  connection_.FollowSelection(settingsSelection_);
  WatchDesktopSettings();
}

void X11Host::WatchDesktopSettings() {
  settingsOwner_ = None;
  ::Display* display = connection_.display();
  const ::Window owner = XGetSelectionOwner(display, settingsSelection_);
  // Any client may name any window the owner: one of the program's own is
  // not watched, as that would take its events and change its event mask.
  if (owner == None || owner == claim_ ||
      Find(static_cast<winapi::WindowHandle>(owner)) != nullptr) {
    return;
  }
  // Watched before it is read, so that no change is missed.
  XSelectInput(display, owner, PropertyChangeMask | StructureNotifyMask);
  settingsOwner_ = owner;
  ReadDesktopSettings();
}

void X11Host::ReadDesktopSettings() {
  ::Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  DesktopDoubleClick desktop;
  if (XGetWindowProperty(connection_.display(), settingsOwner_, settingsProperty_, 0,
                         kLongestSettings, False, settingsProperty_, &type, &format, &count, &after,
                         &data) == Success &&
      type == settingsProperty_ && format == 8 && after == 0 && data != nullptr) {
    desktop = ReadXSettings(data, count);
  }
  if (data != nullptr) XFree(data);
  doubleClick_ = DoubleClickRule::Desktop(desktop);
}

bool X11Host::OnDesktopSettings(const XEvent& event) {
  if (settingsOwner_ != None && event.xany.window == settingsOwner_) {
    if (event.type == PropertyNotify && event.xproperty.atom == settingsProperty_) {
      ReadDesktopSettings();
    } else if (event.type == DestroyNotify) {
      // The manager is gone; one that replaced it is watched in its place.
      // Without one, the settings stay what the desktop last said, until a
      // manager comes again.
      WatchDesktopSettings();
    }
    return true;
  }
  // A manager came up: its window is asked of the server again.
  const XFixesSelectionNotifyEvent* change = connection_.SelectionChange(event);
  if (change != nullptr && change->selection == settingsSelection_) {
    WatchDesktopSettings();
    return true;
  }
  return false;
}

}  // namespace x11
