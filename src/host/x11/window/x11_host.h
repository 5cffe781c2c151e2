// The X11 host: the application on an X display, its screen, its one window
// and the event loop.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "host.h"
#include "x11_display.h"
#include "x11_files.h"
#include "x11_paths.h"
#include "x11_pointer_bus.h"
#include "x11_window.h"

namespace x11 {

// Claims the display for this copy until it ends (x11_instance.cpp): the
// window that holds the claim, which hears of its own destruction; None
// when another copy holds it.
::Window ClaimDisplay(Connection& connection);

class X11Host final : public host::Host {
 public:
  explicit X11Host(Connection& connection);

  Connection& connection() { return connection_; }
  // The program's window of that handle, or nullptr.
  X11Window* Find(winapi::WindowHandle handle);
  // The first window made that still exists, or nullptr.
  X11Window* FirstWindow();

  // Runs the event loop; returns only when no window came up, with
  // host::kNoWindowStatus.
  int Run();
  // Handles what has come in, ticks what is due, then waits for more.
  void WaitAndDispatch();
  // Ends the program with this status, its window closed, saving nothing
  // but what the running handler wrote.
  [[noreturn]] void Quit(int status);
  // The settings written by the running event handler, saved together when
  // it returns or ends the program.
  ProfileWrites& Writes() { return writes_; }
  // The tick's pointer: the desktop's route's while it has one, else X's.
  winapi::POINT Pointer(winapi::POINT fromX) { return route_ ? route_->Choose(fromX) : fromX; }

  // The host's answers to the logic.
  bool PrevInstance() override { return prevInstance_; }
  language::Text AppPath() override { return SettingsFolder(modulePath_); }
  language::Text AppExeName() override { return FileNameOf(modulePath_); }
  char16_t PathSeparator() override { return x11::PathSeparator(); }
  bool IsFullPath(const language::Text& path) override { return x11::IsFullPath(path); }
  bool PathsIgnoreCase() override { return x11::PathsIgnoreCase(); }
  float ScreenWidth() override;
  host::Window& CreateForm(const host::WindowSettings& settings,
                           host::WindowEvents& events) override;
  [[noreturn]] void End() override { Quit(0); }

  // The primary monitor's top-left corner once the screen's width was
  // asked, for the window to be shown there; asked once.
  std::optional<winapi::POINT> TakeScreenOrigin();

  // The desktop's double-click (x11_xsettings.cpp): its XSETTINGS
  // manager's, followed as it changes, else Windows' defaults.
  const DoubleClickRule& DoubleClick() const { return doubleClick_; }

 private:
  void Dispatch(XEvent& event);
  void OnClaimDestroyed();
  void FollowDesktopSettings();
  void WatchDesktopSettings();
  void ReadDesktopSettings();
  // Whether the event was the desktop settings' own.
  bool OnDesktopSettings(const XEvent& event);

  Connection& connection_;
  bool prevInstance_ = false;
  ::Window claim_ = None;     // this copy's claim of the display
  bool socketQuiet_ = false;  // the last wait found nothing to read from X
  double twipsPerPixel_ = 15;
  language::Text modulePath_;  // empty if unknown
  ProfileWrites writes_;
  std::vector<std::unique_ptr<X11Window>> windows_;
  DoubleClickRule doubleClick_ = DoubleClickRule::Windows();
  std::optional<winapi::POINT> screenOrigin_;
  ::Window settingsOwner_ = None;  // the XSETTINGS manager's window
  ::Atom settingsSelection_ = None;
  ::Atom settingsProperty_ = None;
  std::unique_ptr<PointerRoute> route_;  // only in a Wayland session that has one
};

}  // namespace x11
