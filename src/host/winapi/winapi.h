// The seam to the Windows functions the logic calls by name. The Windows host
// forwards each one to the real function, the X11 host has a form of each
// made of X11 and POSIX; tests stand in for them. The types
// are this program's own, shaped like the Windows ones.
#pragma once

#include <cstdint>

namespace winapi {

using WindowHandle = std::uintptr_t;
using RegionHandle = std::uintptr_t;
using MonitorHandle = std::uintptr_t;

struct POINT {
  std::int32_t x;
  std::int32_t y;
};

struct RECT {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

inline constexpr WindowHandle HWND_TOPMOST = static_cast<WindowHandle>(-1);
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr std::int32_t RGN_OR = 2;
inline constexpr std::uint32_t WM_NCLBUTTONDOWN = 0xA1;
inline constexpr std::uintptr_t HTCAPTION = 2;
inline constexpr std::uint32_t MONITOR_DEFAULTTONULL = 0;
inline constexpr std::uint32_t MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr std::uint32_t MONITOR_DEFAULTTONEAREST = 2;

// Results are those of the Windows functions. A call that cannot be made at
// all (the function is missing from the system) raises language::Failure.
class WinApi {
 public:
  virtual ~WinApi() = default;

  // user32
  virtual std::int32_t SetWindowPos(WindowHandle window, WindowHandle insertAfter, std::int32_t x,
                                    std::int32_t y, std::int32_t cx, std::int32_t cy,
                                    std::uint32_t flags) = 0;
  virtual std::int32_t GetWindowRect(WindowHandle window, RECT& rect) = 0;
  virtual std::int32_t GetCursorPos(POINT& point) = 0;
  virtual std::int32_t SetWindowRgn(WindowHandle window, RegionHandle region,
                                    std::int32_t redraw) = 0;
  virtual std::int32_t ReleaseCapture() = 0;
  virtual std::intptr_t SendMessageA(WindowHandle window, std::uint32_t message,
                                     std::uintptr_t wParam, std::intptr_t lParam) = 0;
  virtual MonitorHandle MonitorFromRect(const RECT& rect, std::uint32_t flags) = 0;

  // gdi32
  virtual RegionHandle CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right,
                                     std::int32_t bottom) = 0;
  virtual std::int32_t CombineRgn(RegionHandle destination, RegionHandle source1,
                                  RegionHandle source2, std::int32_t mode) = 0;
  virtual std::int32_t DeleteObject(RegionHandle object) = 0;

  // kernel32, in the wide forms so that no character of a path is lost.
  virtual std::uint32_t GetLongPathNameW(const char16_t* shortPath, char16_t* buffer,
                                         std::uint32_t size) = 0;
  virtual std::uint32_t GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                                 const char16_t* defaultValue, char16_t* buffer,
                                                 std::uint32_t size, const char16_t* file) = 0;
  virtual std::int32_t WritePrivateProfileStringW(const char16_t* section, const char16_t* key,
                                                  const char16_t* value, const char16_t* file) = 0;
  // The system's error code for the call just made that failed (errno in
  // the X11 form), 0 where it gave none. The logic asks it only after a
  // WritePrivateProfileStringW that returned 0.
  virtual std::uint32_t GetLastError() = 0;

  // The user's locale's case mapping of one character (user32's CharUpper
  // and CharLower on Windows).
  virtual char16_t UpperCase(char16_t c) = 0;
  virtual char16_t LowerCase(char16_t c) = 0;
};

}  // namespace winapi
