/*
 * Makes a borderless popup window and keeps its picture in two memory surfaces, image_ and next_,
 * both the size of the client area. Create readies the surfaces and hands their pixels to the
 * canvas before it makes the window and its timer. Put then copies boxes of next_ to the screen
 * and reports those that did not arrive. The property calls take their handle from Live, which
 * fails when there is no window.
 */
#include "win32_window.h"

#include <windows.h>

#include <algorithm>

#include "failure.h"
#include "runtime.h"

namespace win32 {

// --- Surface ---

Surface::~Surface() {
  if (dc_ != nullptr) {
    // GDI won't delete a bitmap that is still selected into a DC, so the old one goes back first.
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
}

void Surface::Create(std::int32_t width, std::int32_t height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap_ == nullptr || bits == nullptr) language::Fail("CreateDIBSection", GetLastError());
  dc_ = CreateCompatibleDC(nullptr);
  if (dc_ == nullptr) language::Fail("CreateCompatibleDC", GetLastError());
  previous_ = SelectObject(dc_, bitmap_);
  // The raster borrows the section's memory, so GDI calls on the DC and direct writes reach the
  // same pixels. At 32 bits a pixel, rows need no padding.
  raster_ = host::Raster(static_cast<std::uint32_t*>(bits), width, height);
}

// --- Win32Window: making it ---

Win32Window::Win32Window(host::WindowEvents& events, const host::WindowSettings& settings,
                         double twipsPerPixelX, double twipsPerPixelY)
    : Canvas(settings, twipsPerPixelX, twipsPerPixelY), events_(events) {}

Win32Window::~Win32Window() {
  if (hwnd_ != nullptr) {
    // DestroyWindow sends its messages before it returns; with the user data cleared, they can't
    // find this half-destroyed object there.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void Win32Window::Create(HINSTANCE instance, const wchar_t* className,
                         const host::WindowSettings& settings) {
  const std::int32_t width = ClientWidth();
  const std::int32_t height = ClientHeight();
  image_.Create(width, height);
  next_.Create(width, height);
  image_.Pixels().Fill(settings.backColor);
  if (settings.pictureResource != 0) CopyPicture(instance, settings.pictureResource);
  UsePixels(image_.Pixels(), next_.Pixels(), settings.pictureResource != 0);

  // A tool window stays out of the taskbar and Alt-Tab. No frame: the window
  // rectangle is the client area.
  const DWORD exStyle = settings.showInTaskbar ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
  // The returned handle is only tested: hwnd_ must be set while this call runs, through the `this`
  // passed along, because SetTimer below uses it.
  if (CreateWindowExW(exStyle, className, reinterpret_cast<LPCWSTR>(settings.title), WS_POPUP,
                      CreatedLeft(), CreatedTop(), width, height, nullptr, nullptr, instance,
                      this) == nullptr) {
    language::Fail("CreateWindowExW", GetLastError());
  }
  const UINT period = TimerPeriodMs(settings);
  if (period != 0 && SetTimer(hwnd_, kTimerId, period, nullptr) == 0)
    language::Fail("SetTimer", GetLastError());
}

void Win32Window::CopyPicture(HINSTANCE instance, int resource) {
  const auto picture = static_cast<HBITMAP>(
      LoadImageW(instance, MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (picture == nullptr) language::Fail("LoadImageW", GetLastError());
  BITMAP size{};
  HDC source = CreateCompatibleDC(nullptr);
  bool copied = false;
  // A 300 x 200 picture in a 250 x 250 client area is copied as 250 x 200; the rows below keep the
  // back colour.
  if (source != nullptr && GetObjectW(picture, sizeof size, &size) != 0) {
    const HGDIOBJ previous = SelectObject(source, picture);
    // Unscaled at the top-left corner, cut to the client area.
    copied = BitBlt(image_.Dc(), 0, 0, std::min<LONG>(size.bmWidth, ClientWidth()),
                    std::min<LONG>(size.bmHeight, ClientHeight()), source, 0, 0, SRCCOPY) != 0;
    SelectObject(source, previous);
  }
  if (source != nullptr) DeleteDC(source);
  DeleteObject(picture);
  GdiFlush();  // the pixels are read straight from memory from now on
  // Raised last, so that the DC and the bitmap are already freed when the failure leaves.
  if (!copied) language::Fail("copy of the picture");
}

// --- Win32Window: the screen ---

void Win32Window::Put(const host::PixelBox& box) {
  if (screenDc_ == nullptr) screenDc_ = GetDC(hwnd_);  // kept: the class owns it
  CopyToScreen(screenDc_, box);
}

void Win32Window::CopyToScreen(HDC dc, const host::PixelBox& box) {
  // Right and bottom lie just outside the box: 10 to 30 copies 20 pixels. A missing DC counts as a
  // failed copy.
  if (dc == nullptr || !BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top,
                               next_.Dc(), box.left, box.top, SRCCOPY)) {
    Drawing().NotShown(box);
  }
}

// --- Win32Window: its properties and drawing ---

HWND Win32Window::Live() const {
  if (hwnd_ == nullptr) language::Fail("window gone");
  return hwnd_;
}

winapi::RECT Win32Window::PlacedAt() {
  RECT rect{};
  if (!GetWindowRect(Live(), &rect)) language::Fail("GetWindowRect", GetLastError());
  return {rect.left, rect.top, rect.right, rect.bottom};
}

winapi::WindowHandle Win32Window::Handle() {
  return reinterpret_cast<winapi::WindowHandle>(Live());
}

void Win32Window::MoveTo(std::int32_t left, std::int32_t top) {
  // The flags make Windows ignore the null window and the zero size, so only the position changes.
  if (!SetWindowPos(Live(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    language::Fail("SetWindowPos", GetLastError());
  }
}

void Win32Window::Show() { ShowWindow(Live(), SW_SHOW); }

void Win32Window::Invalidate(const host::PixelBox& box) {
  const RECT rect{box.left, box.top, box.right, box.bottom};
  // Live matters here, since a null handle would make Windows redraw every window. FALSE leaves
  // the background unerased.
  InvalidateRect(Live(), &rect, FALSE);
}

}  // namespace win32
