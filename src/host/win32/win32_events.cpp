// The face window's messages and the message loop: each message that the
// logic handles becomes one event, raised through Raise.
#include "win32_host.h"

// After the seam: <windows.h> defines macros named like its constants.
#include <windows.h>

#include "codes.h"

namespace win32 {

// Called by CreateForm once the window exists and the host owns it, not from a window message.
void Win32Window::RaiseLoad() {
  Raise([&] { events_.Load(*this); });
}

void Win32Window::RaiseMouseDown(std::int16_t button, WPARAM wParam, LPARAM lParam) {
  // Shift and Control travel in wParam, but Alt does not, so it is asked for separately; a
  // negative key state means the key is down.
  const std::int16_t shift = host::ShiftCode((wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0,
                                             GetKeyState(VK_MENU) < 0);
  // The casts to 16-bit signed keep negative coordinates: a low word of 0xFFFB is -5, not 65531.
  const UnitPoint at =
      PressAt(static_cast<std::int16_t>(LOWORD(lParam)), static_cast<std::int16_t>(HIWORD(lParam)));
  Raise([&] { events_.MouseDown(button, shift, at.x, at.y); });
}

void Win32Window::Paint() {
  PAINTSTRUCT paint{};
  // EndPaint must follow even when there is no DC or nothing to draw. It marks the area as valid;
  // without it Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(hwnd_, &paint);
  const host::PixelBox box{paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right,
                           paint.rcPaint.bottom};
  if (dc != nullptr && !box.Empty()) {
    // Drawing that is not in the persistent image is lost here.
    Drawing().Restore(Image(), box);
    CopyToScreen(dc, box);
  }
  EndPaint(hwnd_, &paint);
}

LRESULT CALLBACK Win32Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // This is the pointer that Create passes as the last argument of CreateWindowExW. Storing
    // hwnd_ here, before that call returns, lets the messages sent during creation find a complete
    // object, and Create itself relies on it for SetTimer.
    auto* created =
        static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->hwnd_ = hwnd;
    created->SetAlive(true);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Covers messages that come before WM_NCCREATE, and those after the pointer was cleared by
  // WM_NCDESTROY or the destructor.
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->HandleMessage(hwnd, message, wParam, lParam);
}

// A case that returns has dealt with the message; one that breaks passes it on to the default
// procedure, as WM_NCCREATE needs for creation to go on.
LRESULT Win32Window::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers everything: erasing would flicker
    case WM_PAINT:
      Paint();
      return 0;
    case WM_LBUTTONDOWN:
      RaiseMouseDown(1, wParam, lParam);
      return 0;
    case WM_RBUTTONDOWN:
    // The second press of a double click arrives as its own message. For the right and middle
    // buttons it counts as another press; for the left one it raises DblClick instead.
    case WM_RBUTTONDBLCLK:
      RaiseMouseDown(2, wParam, lParam);
      return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      RaiseMouseDown(4, wParam, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      Raise([&] { events_.DblClick(); });
      return 0;
    case WM_TIMER:
      if (wParam != kTimerId) break;
      Raise([&] { events_.TimerTick(); });
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      // After this message the handle is dead. Clearing hwnd_ makes later property calls fail
      // cleanly and keeps the destructor from destroying the window twice.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      SetAlive(false);
      screenDc_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

int Win32Host::Run() {
  // Nothing to wait for when no window came up.
  bool any = false;
  for (const OwnedWindow* owned = windows_.get(); owned != nullptr; owned = owned->next.get()) {
    any = any || owned->window->Exists();
  }
  if (!any) return host::kNoWindowStatus;
  MSG message{};
  BOOL result = 0;
  // GetMessageW has three outcomes: 0 for WM_QUIT, -1 for an error, anything else for a message.
  // Testing it as a plain boolean would take the error for a message.
  while ((result = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (result == -1) return 1;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace win32
