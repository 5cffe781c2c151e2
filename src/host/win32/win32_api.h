// The seam to the named Windows functions, forwarding to the real ones.
#pragma once

#include <cstdint>

#include "winapi.h"

namespace win32 {

class Win32Api final : public win::WinApi {
 public:
  Win32Api();

  std::int32_t SetWindowPos(win::WindowHandle window, win::WindowHandle insertAfter, std::int32_t x,
                            std::int32_t y, std::int32_t cx, std::int32_t cy,
                            std::uint32_t flags) override;
  std::int32_t GetWindowRect(win::WindowHandle window, win::RECT& rect) override;
  std::int32_t GetCursorPos(win::POINT& point) override;
  std::int32_t SetWindowRgn(win::WindowHandle window, win::RegionHandle region,
                            std::int32_t redraw) override;
  std::int32_t ReleaseCapture() override;
  std::intptr_t SendMessageA(win::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) override;
  win::MonitorHandle MonitorFromRect(const win::RECT& rect, std::uint32_t flags) override;

  win::RegionHandle CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom) override;
  std::int32_t CombineRgn(win::RegionHandle destination, win::RegionHandle source1,
                          win::RegionHandle source2, std::int32_t mode) override;
  std::int32_t DeleteObject(win::RegionHandle object) override;

  std::uint32_t GetLongPathNameW(const char16_t* shortPath, char16_t* buffer,
                                 std::uint32_t size) override;
  std::uint32_t GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                         const char16_t* defaultValue, char16_t* buffer,
                                         std::uint32_t size, const char16_t* file) override;
  std::int32_t WritePrivateProfileStringW(const char16_t* section, const char16_t* key,
                                          const char16_t* value, const char16_t* file) override;

  char16_t UpperCase(char16_t c) override;
  char16_t LowerCase(char16_t c) override;

 private:
  // GetLongPathNameW, looked up at run time: older systems lack it.
  void (*getLongPathName_)() = nullptr;
};

}  // namespace win32
