// The least a program with the face window's timer can do: a plain 173 x 250
// popup and a 70 ms timer whose tick reads the window's rectangle and the
// pointer and draws nothing. bench/windows/wine_cpu.py sets the face
// program's CPU against this one's. Like any window it shows the standard
// arrow over itself: without a class cursor Windows sets none on each mouse
// move, and the pointer keeps whatever shape it came in with.
//
// Built with COPY_EACH_TICK it is minimal_paint.exe, the benchmark's
// reference for what any painting costs under Wine: the same, plus one copy
// of a 15 x 15 block to the window each tick, black and white in turn so
// that every tick changes what the screen shows.
//
// Built with FACE_WINDOW_STYLE it is minimal_face_style.exe: the same window
// styled as the face window is, a topmost tool window titled Form1
// (bench/windows/wine_idle.py sets the two against each other).

#include <windows.h>

namespace {

constexpr UINT_PTR kTimerId = 1;

#ifdef COPY_EACH_TICK
constexpr wchar_t kName[] = L"MinimalPaint";
constexpr int kBlock = 15;
HDC screen = nullptr;  // the window's own DC
HDC blocks = nullptr;  // a black block, then a white one
int shown = 0;

void MakeBlocks(HWND hwnd) {
  screen = GetDC(hwnd);
  blocks = CreateCompatibleDC(screen);
  SelectObject(blocks, CreateCompatibleBitmap(screen, 2 * kBlock, kBlock));
  const RECT black{0, 0, kBlock, kBlock};
  const RECT white{kBlock, 0, 2 * kBlock, kBlock};
  FillRect(blocks, &black, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  FillRect(blocks, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}
#elif defined(FACE_WINDOW_STYLE)
constexpr wchar_t kName[] = L"Form1";
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
#else
constexpr wchar_t kName[] = L"MinimalTimer";
#endif
#ifndef FACE_WINDOW_STYLE
constexpr DWORD kExStyle = 0;
#endif

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER: {
      RECT rect;
      POINT cursor;
      GetWindowRect(hwnd, &rect);
      GetCursorPos(&cursor);
#ifdef COPY_EACH_TICK
      shown ^= 1;
      BitBlt(screen, 52, 126, kBlock, kBlock, blocks, shown * kBlock, 0, SRCCOPY);
#endif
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
#ifdef COPY_EACH_TICK
  windowClass.style = CS_OWNDC;  // as the face window's: the DC is kept
#endif
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = kName;
  if (RegisterClassW(&windowClass) == 0) return 1;
  HWND hwnd = CreateWindowExW(kExStyle, kName, kName, WS_POPUP, 400, 300, 173, 250, nullptr,
                              nullptr, instance, nullptr);
  if (hwnd == nullptr) return 1;
#ifdef COPY_EACH_TICK
  MakeBlocks(hwnd);
#endif
  ShowWindow(hwnd, SW_SHOW);
  if (SetTimer(hwnd, kTimerId, 70, nullptr) == 0) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
