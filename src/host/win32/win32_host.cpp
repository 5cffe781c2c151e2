#include "host/win32/win32_host.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "host/failure.h"
#include "host/runtime.h"

namespace win32 {

namespace {

constexpr wchar_t kClassName[] = L"VorlaneSkellup.Face";
constexpr wchar_t kInstanceMutex[] = L"Local\\VorlaneSkellup.fMouseWatch";
constexpr UINT_PTR kTimerId = 1;

// Twips per pixel: an inch is 1440 twips.
double TwipsPerPixel(HDC screen, int axis) {
  const int dotsPerInch = screen != nullptr ? GetDeviceCaps(screen, axis) : 0;
  return 1440.0 / (dotsPerInch > 0 ? dotsPerInch : 96);
}

// The executable's full path, however long.
host::Text ModulePath() {
  for (DWORD size = MAX_PATH; size <= 65536; size *= 2) {
    host::Text path(size, u'\0');
    const DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(path.data()), size);
    if (length == 0) host::Fail();
    if (length < size) {
      path.resize(length);
      return path;
    }
  }
  host::Fail();
}

std::size_t LastBackslash(const host::Text& path) {
  const std::size_t at = path.rfind(u'\\');
  if (at == host::Text::npos) host::Fail();
  return at;
}

}  // namespace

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

// --- Win32Window ---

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

// Runs an event handler: a failure it lets through is dropped and the
// program goes on; what it drew reaches the screen in one piece.
template <class Event>
void Win32Window::Raise(Event&& event) {
  try {
    event();
  } catch (const host::Failure&) {
  } catch (const std::exception&) {
  } catch (...) {
    std::terminate();  // a fault, not a failed statement
  }
  ShowDrawing();
}

void Win32Window::RaiseLoad() {
  Raise([&] { events_.Load(*this); });
}

void Win32Window::RaiseMouseDown(std::int16_t button, WPARAM wParam, LPARAM lParam) {
  const auto shift = static_cast<std::int16_t>(((wParam & MK_SHIFT) != 0 ? 1 : 0) |
                                               ((wParam & MK_CONTROL) != 0 ? 2 : 0) |
                                               (GetKeyState(VK_MENU) < 0 ? 4 : 0));
  const auto x = static_cast<std::int16_t>(LOWORD(lParam));
  const auto y = static_cast<std::int16_t>(HIWORD(lParam));
  const auto unitX = static_cast<float>(x * UnitX());
  const auto unitY = static_cast<float>(y * UnitY());
  Raise([&] { events_.MouseDown(button, shift, unitX, unitY); });
}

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

void Win32Window::Paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd_, &paint);
  const host::PixelBox box{paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right,
                           paint.rcPaint.bottom};
  if (dc != nullptr && !box.Empty()) {
    // Drawing that is not in the persistent image is lost here.
    frame_.Restore(image_.Pixels(), box);
    CopyToScreen(dc, box);
  }
  EndPaint(hwnd_, &paint);
}

LRESULT CALLBACK Win32Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created =
        static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->HandleMessage(hwnd, message, wParam, lParam);
}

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
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      screenDc_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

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

// --- Win32Host ---

Win32Host::Win32Host(HINSTANCE instance) : instance_(instance) {
  // Held until the process ends, so a later copy finds it.
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutex);
  prevInstance_ = mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  HDC screen = GetDC(nullptr);
  twipsPerPixelX_ = TwipsPerPixel(screen, LOGPIXELSX);
  twipsPerPixelY_ = TwipsPerPixel(screen, LOGPIXELSY);
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // Asked once: both the folder and the name come from it.
  host::Attempt([&] { modulePath_ = ModulePath(); });
}

Win32Host::~Win32Host() = default;

host::Text Win32Host::AppPath() {
  host::Text folder = modulePath_.substr(0, LastBackslash(modulePath_));
  if (!folder.empty() && folder.back() == u':') folder += u'\\';  // a drive's root
  return folder;
}

host::Text Win32Host::AppExeName() {
  host::Text name = modulePath_.substr(LastBackslash(modulePath_) + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot != host::Text::npos) name.resize(dot);
  return name;
}

float Win32Host::ScreenWidth() {
  return host::ToSingle(GetSystemMetrics(SM_CXSCREEN) * twipsPerPixelX_);
}

void Win32Host::RegisterWindowClass(int iconResource) {
  if (classRegistered_) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // A DC of its own: the eyes are copied to the screen 14 times a second.
  windowClass.style = CS_DBLCLKS | CS_OWNDC;
  windowClass.lpfnWndProc = Win32Window::Procedure;
  windowClass.hInstance = instance_;
  windowClass.hIcon = static_cast<HICON>(
      LoadImageW(instance_, MAKEINTRESOURCEW(iconResource), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(iconResource),
                                                      IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = nullptr;  // the paint covers the whole client area
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExW(&windowClass) == 0) host::Fail();
  classRegistered_ = true;
}

host::Window& Win32Host::CreateForm(const host::WindowSettings& settings,
                                    host::WindowEvents& events) {
  RegisterWindowClass(settings.iconResource);
  auto window = std::make_unique<Win32Window>(events, settings, twipsPerPixelX_, twipsPerPixelY_);
  window->Create(instance_, kClassName, settings);
  Win32Window& created = *window;
  auto owned = std::make_unique<OwnedWindow>();
  owned->window = std::move(window);
  owned->next = std::move(windows_);
  windows_ = std::move(owned);
  created.RaiseLoad();
  return created;
}

void Win32Host::End() { ExitProcess(0); }

int Win32Host::Run() {
  // Nothing to wait for when no window came up.
  bool any = false;
  for (const OwnedWindow* owned = windows_.get(); owned != nullptr; owned = owned->next.get()) {
    any = any || owned->window->Exists();
  }
  if (!any) return 0;
  MSG message{};
  BOOL result = 0;
  while ((result = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (result == -1) return 1;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace win32
