/*
 * Forwards calls through the seam's interface to Windows functions, turning the seam's handles,
 * rectangles, points and texts into the system's types and back. Results are handed on as the
 * system gives them, so callers judge success as they would with the real function.
 * GetLongPathNameW differs: its address is looked up once by the constructor, and calling it
 * raises a failure where there is none. The leading :: picks the system's function rather than the
 * method of the same name.
 */
#include "win32_api.h"

#include <windows.h>

#include "failure.h"

namespace win32 {

namespace {

// Texts are passed by reinterpreting their pointers, which works only while both character types
// have the same width.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

using GetLongPathNameFunction = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);

// The casts change the type alone: the handle's value stays the same, null stays null, and no
// ownership moves.
HWND ToWindow(winapi::WindowHandle handle) { return reinterpret_cast<HWND>(handle); }
HRGN ToRegion(winapi::RegionHandle handle) { return reinterpret_cast<HRGN>(handle); }
LPCWSTR Wide(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }
LPWSTR Wide(char16_t* text) { return reinterpret_cast<LPWSTR>(text); }

// With a zero high word, CharUpperW and CharLowerW map the one character in
// the low word and return it there.
LPWSTR AsCharacter(char16_t c) { return reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(c)); }
// The mask keeps the low word, where the mapped character is.
char16_t FromCharacter(LPWSTR result) {
  return static_cast<char16_t>(reinterpret_cast<std::uintptr_t>(result) & 0xFFFFu);
}

}  // namespace

Win32Api::Win32Api() {
  // kernel32.dll is already loaded in the process, and GetModuleHandleW adds no reference, so
  // there is nothing to release. If the function is absent, the pointer stays null.
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    // Through void (*)(), which converts to and from any function pointer.
    getLongPathName_ = reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetLongPathNameW"));
  }
}

std::int32_t Win32Api::SetWindowPos(winapi::WindowHandle window, winapi::WindowHandle insertAfter,
                                    std::int32_t x, std::int32_t y, std::int32_t cx,
                                    std::int32_t cy, std::uint32_t flags) {
  // Special values of insertAfter, such as HWND_TOPMOST, are numbers in a handle's place and pass
  // through the cast unchanged.
  return ::SetWindowPos(ToWindow(window), ToWindow(insertAfter), x, y, cx, cy, flags);
}

std::int32_t Win32Api::GetWindowRect(winapi::WindowHandle window, winapi::RECT& rect) {
  ::RECT r{};
  const BOOL ok = ::GetWindowRect(ToWindow(window), &r);
  // Written only on success, so after a failure the caller's rectangle keeps its old values.
  if (ok) rect = {r.left, r.top, r.right, r.bottom};
  return ok;
}

std::int32_t Win32Api::GetCursorPos(winapi::POINT& point) {
  ::POINT p{};
  const BOOL ok = ::GetCursorPos(&p);
  if (ok) point = {p.x, p.y};
  return ok;
}

std::int32_t Win32Api::SetWindowRgn(winapi::WindowHandle window, winapi::RegionHandle region,
                                    std::int32_t redraw) {
  return ::SetWindowRgn(ToWindow(window), ToRegion(region), redraw);
}

std::int32_t Win32Api::ReleaseCapture() { return ::ReleaseCapture(); }

std::intptr_t Win32Api::SendMessageA(winapi::WindowHandle window, std::uint32_t message,
                                     std::uintptr_t wParam, std::intptr_t lParam) {
  // This is the ANSI form: where a message carries text, lParam points to bytes, not to UTF-16.
  return ::SendMessageA(ToWindow(window), message, wParam, lParam);
}

winapi::MonitorHandle Win32Api::MonitorFromRect(const winapi::RECT& rect, std::uint32_t flags) {
  const ::RECT r{rect.left, rect.top, rect.right, rect.bottom};
  return reinterpret_cast<winapi::MonitorHandle>(::MonitorFromRect(&r, flags));
}

winapi::RegionHandle Win32Api::CreateRectRgn(std::int32_t left, std::int32_t top,
                                             std::int32_t right, std::int32_t bottom) {
  return reinterpret_cast<winapi::RegionHandle>(::CreateRectRgn(left, top, right, bottom));
}

std::int32_t Win32Api::CombineRgn(winapi::RegionHandle destination, winapi::RegionHandle source1,
                                  winapi::RegionHandle source2, std::int32_t mode) {
  // The destination must already be a region; its old shape is replaced, and it may also be one of
  // the sources.
  return ::CombineRgn(ToRegion(destination), ToRegion(source1), ToRegion(source2), mode);
}

std::int32_t Win32Api::DeleteObject(winapi::RegionHandle object) {
  return ::DeleteObject(reinterpret_cast<HGDIOBJ>(object));
}

std::uint32_t Win32Api::GetLongPathNameW(const char16_t* shortPath, char16_t* buffer,
                                         std::uint32_t size) {
  if (getLongPathName_ == nullptr) language::Fail("GetLongPathNameW missing");
  // The pointer is stored under a generic type and must be cast back to its real signature,
  // calling convention included, before the call.
  return reinterpret_cast<GetLongPathNameFunction>(getLongPathName_)(Wide(shortPath), Wide(buffer),
                                                                     size);
}

std::uint32_t Win32Api::GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                                 const char16_t* defaultValue, char16_t* buffer,
                                                 std::uint32_t size, const char16_t* file) {
  return ::GetPrivateProfileStringW(Wide(section), Wide(key), Wide(defaultValue), Wide(buffer),
                                    size, Wide(file));
}

std::int32_t Win32Api::WritePrivateProfileStringW(const char16_t* section, const char16_t* key,
                                                  const char16_t* value, const char16_t* file) {
  ::SetLastError(0);  // a failure that sets no code reads as none, not as an older one
  return ::WritePrivateProfileStringW(Wide(section), Wide(key), Wide(value), Wide(file));
}

std::uint32_t Win32Api::GetLastError() { return ::GetLastError(); }

char16_t Win32Api::UpperCase(char16_t c) {
  // Zero would arrive as a null pointer rather than as a character, so it is answered here.
  if (c == 0) return 0;
  return FromCharacter(::CharUpperW(AsCharacter(c)));
}

char16_t Win32Api::LowerCase(char16_t c) {
  if (c == 0) return 0;
  return FromCharacter(::CharLowerW(AsCharacter(c)));
}

}  // namespace win32
