// The desktop's double-click time and distance, as its XSETTINGS manager
// (XFCE's, GNOME's, MATE's, Cinnamon's) announces them to GTK and Qt
// programs: a property of the window that owns _XSETTINGS_S<screen>. Read
// when the event loop starts and again whenever the manager changes it.
#include <X11/Xlib.h>

#include <cstdio>

#include "x11_desktop.h"
#include "x11_host.h"

namespace x11 {

namespace {

// Settings properties hold a few kilobytes; a larger one is not read.
constexpr long kLongestSettings = 256 * 1024 / 4;  // in 32-bit units

}  // namespace

void X11Host::WatchDesktopSettings() {
  settingsOwner_ = None;
  ::Display* display = connection_.display();
  char selection[32];
  std::snprintf(selection, sizeof selection, "_XSETTINGS_S%d", connection_.screen());
  char property[] = "_XSETTINGS_SETTINGS";
  char* names[] = {selection, property};
  ::Atom atoms[2] = {None, None};
  // Where no manager ever ran, the names are not even atoms.
  XInternAtoms(display, names, 2, True, atoms);
  if (atoms[0] == None || atoms[1] == None) return;
  const ::Window owner = XGetSelectionOwner(display, atoms[0]);
  if (owner == None) return;
  // Watched before it is read, so that no change is missed.
  XSelectInput(display, owner, PropertyChangeMask | StructureNotifyMask);
  settingsOwner_ = owner;
  settingsProperty_ = atoms[1];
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

void X11Host::OnDesktopSettings(const XEvent& event) {
  if (event.type == PropertyNotify && event.xproperty.atom == settingsProperty_) {
    ReadDesktopSettings();
  } else if (event.type == DestroyNotify) {
    // The manager is gone; one that replaced it is watched in its place.
    // Without one, the settings stay what the desktop last said.
    WatchDesktopSettings();
  }
}

}  // namespace x11
