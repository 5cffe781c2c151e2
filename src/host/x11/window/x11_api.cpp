#include "x11_api.h"

#include <cwctype>
#include <vector>

#include "monitors.h"
#include "x11_host.h"

namespace x11 {

ProfileWrites& X11Api::Writes() { return host_.Writes(); }

std::int32_t X11Api::SetWindowPos(winapi::WindowHandle window, winapi::WindowHandle insertAfter,
                                  std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                                  std::uint32_t flags) {
  X11Window* face = host_.Find(window);
  if (face == nullptr) return 0;
  if ((flags & winapi::SWP_NOSIZE) == 0) {
    // The face window's size is fixed: only its own size can be asked for.
    const winapi::RECT rect = face->Rectangle();
    if (cx != rect.right - rect.left || cy != rect.bottom - rect.top) return 0;
  }
  // The logic only ever makes the face topmost.
  if (insertAfter == winapi::HWND_TOPMOST) face->SetAbove(true);
  if ((flags & winapi::SWP_NOMOVE) == 0) face->MoveTo(x, y);
  return 1;
}

std::int32_t X11Api::GetWindowRect(winapi::WindowHandle window, winapi::RECT& rect) {
  X11Window* face = host_.Find(window);
  if (face == nullptr) return 0;
  rect = face->Rectangle();
  return 1;
}

std::int32_t X11Api::GetCursorPos(winapi::POINT& point) {
  // Asked of the face window, in the same round trip as its rectangle.
  X11Window* face = host_.FirstWindow();
  if (face == nullptr) return 0;
  point = host_.Pointer(face->Pointer());
  return 1;
}

winapi::MonitorHandle X11Api::MonitorFromRect(const winapi::RECT& rect, std::uint32_t flags) {
  std::vector<winapi::RECT> monitors;
  for (const Monitor& m : host_.connection().Monitors()) {
    monitors.push_back({m.x, m.y, m.x + m.width, m.y + m.height});
  }
  return host::MonitorFromRect(monitors, rect, flags);
}

// The rectangles become the window's shape; a region that is refused stays
// the program's own, for the caller to delete.
std::int32_t X11Api::SetWindowRgn(winapi::WindowHandle window, winapi::RegionHandle region,
                                  std::int32_t /*redraw: X redraws anyway*/) {
  X11Window* face = host_.Find(window);
  if (face == nullptr) return 0;
  const Rectangles* rectangles = regions_.Find(region);
  if (rectangles == nullptr || !face->SetShape(*rectangles)) return 0;
  regions_.Delete(region);  // the server holds the shape now: the window owns it
  return 1;
}

std::intptr_t X11Api::SendMessageA(winapi::WindowHandle window, std::uint32_t message,
                                   std::uintptr_t wParam, std::intptr_t /*lParam*/) {
  X11Window* face = host_.Find(window);
  if (face == nullptr) return 0;
  // A press on the caption: the window moves with the pointer until the
  // button is released.
  if (message == winapi::WM_NCLBUTTONDOWN && wParam == winapi::HTCAPTION) face->MoveWithPointer();
  return 0;
}

// Surrogates, and what would map beyond one unit, stay as they are.
char16_t X11Api::UpperCase(char16_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  const std::wint_t mapped = std::towupper(c);
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

char16_t X11Api::LowerCase(char16_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  const std::wint_t mapped = std::towlower(c);
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

}  // namespace x11
