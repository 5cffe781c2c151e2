// The seam to the named Windows functions, forwarding to the real ones.
#pragma once

#include <cstdint>

#include "winapi.h"

namespace win32 {

// Keeps no record of the windows, regions or monitors whose handles pass through it; releasing
// what it creates is the caller's task.
class Win32Api final : public winapi::WinApi {
 public:
  // Does not fail when GetLongPathNameW is missing; only a call to that method does.
  Win32Api();

  std::int32_t SetWindowPos(winapi::WindowHandle window, winapi::WindowHandle insertAfter,
                            std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                            std::uint32_t flags) override;
  std::int32_t GetWindowRect(winapi::WindowHandle window, winapi::RECT& rect) override;
  std::int32_t GetCursorPos(winapi::POINT& point) override;
  // On success the system owns the region, and the caller must neither use nor delete it
  // afterwards. On 0 it still belongs to the caller.
  std::int32_t SetWindowRgn(winapi::WindowHandle window, winapi::RegionHandle region,
                            std::int32_t redraw) override;
  std::int32_t ReleaseCapture() override;
  std::intptr_t SendMessageA(winapi::WindowHandle window, std::uint32_t message,
                             std::uintptr_t wParam, std::intptr_t lParam) override;
  winapi::MonitorHandle MonitorFromRect(const winapi::RECT& rect, std::uint32_t flags) override;

  // The new region is the caller's until DeleteObject frees it or SetWindowRgn takes it over.
  winapi::RegionHandle CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right,
                                     std::int32_t bottom) override;
  std::int32_t CombineRgn(winapi::RegionHandle destination, winapi::RegionHandle source1,
                          winapi::RegionHandle source2, std::int32_t mode) override;
  std::int32_t DeleteObject(winapi::RegionHandle object) override;

  // The size counts UTF-16 units, not bytes, with the closing NUL included.
  std::uint32_t GetLongPathNameW(const char16_t* shortPath, char16_t* buffer,
                                 std::uint32_t size) override;
  std::uint32_t GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                         const char16_t* defaultValue, char16_t* buffer,
                                         std::uint32_t size, const char16_t* file) override;
  std::int32_t WritePrivateProfileStringW(const char16_t* section, const char16_t* key,
                                          const char16_t* value, const char16_t* file) override;
  // Read it straight after the call that failed, as another system call in between may replace the
  // code.
  std::uint32_t GetLastError() override;

  // Maps a single UTF-16 unit, so a character stored as a surrogate pair is not mapped as a whole.
  char16_t UpperCase(char16_t c) override;
  char16_t LowerCase(char16_t c) override;

 private:
  // GetLongPathNameW, looked up at run time: older systems lack it.
  void (*getLongPathName_)() = nullptr;
};

}  // namespace win32
