// The least a program with the face window's timer can do: a plain 173 x 250
// popup and a 70 ms timer whose tick reads the window's rectangle and the
// pointer and draws nothing. bench/wine_cpu.py sets the face program's CPU
// against this one's. Like any window it shows the standard arrow over
// itself: without a class cursor Windows sets none on each mouse move, and
// the pointer keeps whatever shape it came in with.

#include <windows.h>

namespace {

constexpr UINT_PTR kTimerId = 1;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER: {
      RECT rect;
      POINT cursor;
      GetWindowRect(hwnd, &rect);
      GetCursorPos(&cursor);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = L"MinimalTimer";
  if (RegisterClassW(&windowClass) == 0) return 1;
  HWND hwnd = CreateWindowExW(0, L"MinimalTimer", L"MinimalTimer", WS_POPUP, 400, 300, 173, 250,
                              nullptr, nullptr, instance, nullptr);
  if (hwnd == nullptr) return 1;
  ShowWindow(hwnd, SW_SHOW);
  if (SetTimer(hwnd, kTimerId, 70, nullptr) == 0) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
