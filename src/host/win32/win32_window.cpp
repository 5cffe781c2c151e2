#include "host/win32/win32_window.h"

#include <windows.h>

#include <algorithm>

#include "host/shared/failure.h"
#include "host/shared/runtime.h"

namespace win32 {

// --- Surface ---

Surface::~Surface() {
  if (dc_ != nullptr) {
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
  if (bitmap_ == nullptr || bits == nullptr) host::Fail();
  dc_ = CreateCompatibleDC(nullptr);
  if (dc_ == nullptr) host::Fail();
  previous_ = SelectObject(dc_, bitmap_);
  raster_ = host::Raster(static_cast<std::uint32_t*>(bits), width, height);
}

// --- Win32Window: making it ---

Win32Window::Win32Window(host::WindowEvents& events, const host::WindowSettings& settings,
                         double twipsPerPixelX, double twipsPerPixelY)
    : events_(events),
      twipsPerPixelX_(twipsPerPixelX),
      twipsPerPixelY_(twipsPerPixelY),
      scaleMode_(settings.scaleMode),
      autoRedraw_(settings.autoRedraw),
      fillColor_(settings.fillColor) {}

Win32Window::~Win32Window() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void Win32Window::Create(HINSTANCE instance, const wchar_t* className,
                         const host::WindowSettings& settings) {
  if (settings.scaleMode != host::kUnitTwips && settings.scaleMode != host::kUnitPixels) {
    host::Fail();
  }
  const std::int32_t width = host::RoundToInt32(settings.clientWidthTwips / twipsPerPixelX_);
  const std::int32_t height = host::RoundToInt32(settings.clientHeightTwips / twipsPerPixelY_);
  if (width <= 0 || height <= 0) host::Fail();
  const std::int32_t left = host::RoundToInt32(settings.leftTwips / twipsPerPixelX_);
  const std::int32_t top = host::RoundToInt32(settings.topTwips / twipsPerPixelY_);

  image_.Create(width, height);
  next_.Create(width, height);
  shown_.Create(width, height);
  image_.Pixels().Fill(settings.backColor);
  if (settings.pictureResource != 0) {
    CopyPicture(instance, settings.pictureResource);
    hasPicture_ = true;
  }
  next_.Pixels().CopyFrom(image_.Pixels(), {0, 0, width, height});
  frame_ = host::Frame(next_.Pixels(), shown_.Pixels());

  // A tool window stays out of the taskbar and Alt-Tab. No frame: the window
  // rectangle is the client area.
  const DWORD exStyle = settings.showInTaskbar ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
  if (CreateWindowExW(exStyle, className, reinterpret_cast<LPCWSTR>(settings.title), WS_POPUP, left,
                      top, width, height, nullptr, nullptr, instance, this) == nullptr) {
    host::Fail();
  }
  if (settings.timerIntervalMs != 0 &&
      SetTimer(hwnd_, kTimerId, settings.timerIntervalMs, nullptr) == 0) {
    host::Fail();
  }
}

void Win32Window::CopyPicture(HINSTANCE instance, int resource) {
  const auto picture = static_cast<HBITMAP>(
      LoadImageW(instance, MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (picture == nullptr) host::Fail();
  BITMAP size{};
  HDC source = CreateCompatibleDC(nullptr);
  bool copied = false;
  if (source != nullptr && GetObjectW(picture, sizeof size, &size) != 0) {
    const HGDIOBJ previous = SelectObject(source, picture);
    // Unscaled at the top-left corner, cut to the client area.
    copied =
        BitBlt(image_.Dc(), 0, 0, std::min<LONG>(size.bmWidth, image_.Pixels().Width()),
               std::min<LONG>(size.bmHeight, image_.Pixels().Height()), source, 0, 0, SRCCOPY) != 0;
    SelectObject(source, previous);
  }
  if (source != nullptr) DeleteDC(source);
  DeleteObject(picture);
  GdiFlush();  // the pixels are read straight from memory from now on
  if (!copied) host::Fail();
}

// --- Win32Window: the screen ---

void Win32Window::ShowDrawing() {
  if (hwnd_ == nullptr) return;
  // Only what differs from the screen goes out: a tick whose eyes look where
  // they looked before copies nothing.
  const host::PixelBox changed = frame_.Changes();
  if (changed.Empty()) return;
  if (screenDc_ == nullptr) screenDc_ = GetDC(hwnd_);  // kept: the class owns it
  CopyToScreen(screenDc_, changed);
}

void Win32Window::CopyToScreen(HDC dc, const host::PixelBox& box) {
  if (dc != nullptr && BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top,
                              next_.Dc(), box.left, box.top, SRCCOPY)) {
    frame_.Shown(box);
  } else {
    frame_.NotShown(box);
  }
}

// --- Win32Window: its properties and drawing ---

HWND Win32Window::Live() const {
  if (hwnd_ == nullptr) host::Fail();
  return hwnd_;
}

RECT Win32Window::Rect() const {
  RECT rect{};
  if (!GetWindowRect(Live(), &rect)) host::Fail();
  return rect;
}

double Win32Window::UnitX() const { return scaleMode_ == host::kUnitTwips ? twipsPerPixelX_ : 1.0; }

double Win32Window::UnitY() const { return scaleMode_ == host::kUnitTwips ? twipsPerPixelY_ : 1.0; }

win::WindowHandle Win32Window::Handle() { return reinterpret_cast<win::WindowHandle>(Live()); }

float Win32Window::Top() { return static_cast<float>(Rect().top * twipsPerPixelY_); }

float Win32Window::Left() { return static_cast<float>(Rect().left * twipsPerPixelX_); }

float Win32Window::Width() {
  const RECT rect = Rect();
  return static_cast<float>((rect.right - rect.left) * twipsPerPixelX_);
}

void Win32Window::MoveTo(std::int32_t left, std::int32_t top) {
  if (!SetWindowPos(Live(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    host::Fail();
  }
}

void Win32Window::SetTop(float twips) {
  const std::int32_t top = host::WindowPixel(twips, twipsPerPixelY_);
  MoveTo(Rect().left, top);
}

void Win32Window::SetLeft(float twips) {
  const std::int32_t left = host::WindowPixel(twips, twipsPerPixelX_);
  MoveTo(left, Rect().top);
}

void Win32Window::Show() { ShowWindow(Live(), SW_SHOW); }

void Win32Window::SetScaleMode(std::int16_t unit) {
  if (unit != host::kUnitTwips && unit != host::kUnitPixels) host::Fail();
  scaleMode_ = unit;
}

float Win32Window::ScaleWidth() { return static_cast<float>(image_.Pixels().Width() * UnitX()); }

float Win32Window::ScaleHeight() { return static_cast<float>(image_.Pixels().Height() * UnitY()); }

host::Colour Win32Window::Point(float x, float y) {
  Live();
  return image_.Pixels().Get(host::RoundToInt32(x / UnitX()), host::RoundToInt32(y / UnitY()));
}

void Win32Window::Circle(float x, float y, float radius, host::Colour outline) {
  const HWND hwnd = Live();
  const float cx = host::ToSingle(x / UnitX());
  const float cy = host::ToSingle(y / UnitY());
  const float r = host::ToSingle(radius / UnitX());  // radii are horizontal lengths
  if (autoRedraw_) {
    const host::PixelBox box = image_.Pixels().Circle(cx, cy, r, outline, fillColor_);
    if (!box.Empty()) {
      const RECT rect{box.left, box.top, box.right, box.bottom};
      InvalidateRect(hwnd, &rect, FALSE);
    }
  } else {
    frame_.Circle(cx, cy, r, outline, fillColor_);
  }
}

}  // namespace win32
