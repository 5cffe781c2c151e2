/*
 * Gathers at construction what the host later answers from: whether another copy runs, the
 * screen's twips per pixel and the program's path. CreateForm then registers the window class if
 * needed, creates the window, takes ownership of it and raises its load event last.
 */
#include "win32_host.h"

#include <windows.h>

#include <utility>

#include "failure.h"
#include "runtime.h"

namespace win32 {

namespace {

constexpr wchar_t kClassName[] = L"VorlaneSkellup.Face";

// Twips per pixel: an inch is 1440 twips.
double TwipsPerPixel(HDC screen, int axis) {
  const int dotsPerInch = screen != nullptr ? GetDeviceCaps(screen, axis) : 0;
  // The fallback of 96 dots gives 15 twips per pixel; 120 dots give 12.
  return 1440.0 / (dotsPerInch > 0 ? dotsPerInch : 96);
}

}  // namespace

Win32Host::Win32Host(HINSTANCE instance) : instance_(instance) {
  prevInstance_ = AnotherCopyRuns();
  HDC screen = GetDC(nullptr);
  twipsPerPixelX_ = TwipsPerPixel(screen, LOGPIXELSX);
  twipsPerPixelY_ = TwipsPerPixel(screen, LOGPIXELSY);
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // Asked once: both the folder and the name come from it.
  language::Attempt([&] { modulePath_ = ModulePath(); });
}

float Win32Host::ScreenWidth() {
  // 1920 pixels at 15 twips each give 28800.
  return language::ToSingle(GetSystemMetrics(SM_CXSCREEN) * twipsPerPixelX_);
}

void Win32Host::RegisterWindowClass(int iconResource) {
  // A class name can be registered only once, so the first form's icon serves later ones too.
  // After a failure the flag stays false and the next call tries again.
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
  if (RegisterClassExW(&windowClass) == 0) language::Fail("RegisterClassExW", GetLastError());
  classRegistered_ = true;
}

host::Window& Win32Host::CreateForm(const host::WindowSettings& settings,
                                    host::WindowEvents& events) {
  RegisterWindowClass(settings.iconResource);
  auto window = std::make_unique<Win32Window>(events, settings, twipsPerPixelX_, twipsPerPixelY_);
  window->Create(instance_, kClassName, settings);
  // Taken before the move empties the pointer; the window itself stays where it is on the heap.
  Win32Window& created = *window;
  auto owned = std::make_unique<OwnedWindow>();
  owned->window = std::move(window);
  owned->next = std::move(windows_);
  windows_ = std::move(owned);
  // The window is already in the list, so it stays owned even if its load handler raises.
  created.RaiseLoad();
  return created;
}

// Ends the process without unwinding, so the destructors of the host and its windows do not run.
void Win32Host::End() { ExitProcess(0); }

}  // namespace win32
