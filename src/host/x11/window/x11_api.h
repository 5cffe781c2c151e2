// The seam to the functions the logic calls by their Windows names, made of
// X11 and POSIX: window calls go to the X11 host's window, regions are the
// program's own rectangle lists, settings files are read and written on
// POSIX files by the profile functions' rules.
#pragma once

#include <cerrno>
#include <cstdint>

#include "winapi.h"
#include "x11_files.h"
#include "x11_regions.h"

namespace x11 {

class X11Host;

class X11Api final : public winapi::WinApi {
 public:
  explicit X11Api(X11Host& host) : host_(host) {}

  // The face window, through the X11 host (x11_api.cpp). The rectangle and
  // the pointer come from one question to the server per event.
  std::int32_t GetWindowRect(winapi::WindowHandle window, winapi::RECT& rect) override;
  std::int32_t GetCursorPos(winapi::POINT& point) override;
  std::intptr_t SendMessageA(winapi::WindowHandle window, std::uint32_t message,
                             std::uintptr_t wParam, std::intptr_t lParam) override;
  std::int32_t SetWindowRgn(winapi::WindowHandle window, winapi::RegionHandle region,
                            std::int32_t redraw) override;
  // The X server's monitors, as the first start finds the primary one.
  winapi::MonitorHandle MonitorFromRect(const winapi::RECT& rect, std::uint32_t flags) override;
  std::int32_t SetWindowPos(winapi::WindowHandle window, winapi::WindowHandle insertAfter,
                            std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                            std::uint32_t flags) override;
  // The program never captures the pointer itself: the move with the
  // pointer rides on the press's own grab, which has to stay.
  std::int32_t ReleaseCapture() override { return 1; }

  winapi::RegionHandle CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right,
                                     std::int32_t bottom) override {
    return regions_.Create(left, top, right, bottom);
  }
  std::int32_t CombineRgn(winapi::RegionHandle destination, winapi::RegionHandle source1,
                          winapi::RegionHandle source2, std::int32_t mode) override {
    return regions_.Combine(destination, source1, source2, mode);
  }
  std::int32_t DeleteObject(winapi::RegionHandle object) override {
    return regions_.Delete(object) ? 1 : 0;
  }

  std::uint32_t GetLongPathNameW(const char16_t* shortPath, char16_t* buffer,
                                 std::uint32_t size) override {
    return GetLongPathName(shortPath, buffer, size);
  }
  std::uint32_t GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                         const char16_t* defaultValue, char16_t* buffer,
                                         std::uint32_t size, const char16_t* file) override {
    return Writes().Read(section, key, defaultValue, buffer, size, file);
  }
  // A handler's writes reach the file together (X11Host::Writes).
  std::int32_t WritePrivateProfileStringW(const char16_t* section, const char16_t* key,
                                          const char16_t* value, const char16_t* file) override {
    errno = 0;  // a failure that sets no code reads as none, not as an older one
    return Writes().Write(section, key, value, file);
  }
  // POSIX's error code of the failing file call, as it left errno.
  std::uint32_t GetLastError() override { return static_cast<std::uint32_t>(errno); }

  // Only the settings file's names are re-cased here, and they match
  // without regard to case anyway (paths are never re-cased): the C
  // library's mapping, without loading a locale for it.
  char16_t UpperCase(char16_t c) override;
  char16_t LowerCase(char16_t c) override;

 private:
  ProfileWrites& Writes();  // x11_api.cpp

  X11Host& host_;
  RegionTable regions_;
};

}  // namespace x11
