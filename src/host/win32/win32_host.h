// The Windows host: the application, its screen, its one window and the
// message loop.
#pragma once

// Only the handle types: <windows.h> would define macros named like the
// seam's constants.
#include <windef.h>

#include <memory>

#include "host.h"
#include "win32_paths.h"
#include "win32_window.h"

namespace win32 {

// True when another copy of the program already runs (win32_instance.cpp).
// The claim is held until the process ends, so a later copy finds it.
bool AnotherCopyRuns();

// The executable's full path, however long (win32_files.cpp).
language::Text ModulePath();

class Win32Host final : public host::Host {
 public:
  explicit Win32Host(HINSTANCE instance);

  bool PrevInstance() override { return prevInstance_; }

  // The program's folder and name (win32_files.cpp) and how Windows names
  // files (win32_paths.h).
  language::Text AppPath() override;
  language::Text AppExeName() override;
  char16_t PathSeparator() override { return win32::PathSeparator(); }
  bool IsFullPath(const language::Text& path) override { return win32::IsFullPath(path); }
  bool PathsIgnoreCase() override { return win32::PathsIgnoreCase(); }

  float ScreenWidth() override;
  host::Window& CreateForm(const host::WindowSettings& settings,
                           host::WindowEvents& events) override;
  [[noreturn]] void End() override;

  // Runs the message loop until the window is gone; returns the exit code,
  // host::kNoWindowStatus when no window came up (win32_events.cpp).
  int Run();

 private:
  void RegisterWindowClass(int iconResource);

  // The windows made so far, newest first: a list of its own, as a
  // std::vector's growth brings the library's exception classes along.
  struct OwnedWindow {
    std::unique_ptr<Win32Window> window;
    std::unique_ptr<OwnedWindow> next;
  };

  HINSTANCE instance_;
  language::Text modulePath_;  // the executable's full path; empty if unknown
  bool prevInstance_ = false;
  double twipsPerPixelX_ = 15;
  double twipsPerPixelY_ = 15;
  bool classRegistered_ = false;
  std::unique_ptr<OwnedWindow> windows_;
};

}  // namespace win32
