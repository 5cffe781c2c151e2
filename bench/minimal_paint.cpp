// The least a program can do that paints on each tick: minimal_timer.cpp's
// window and two queries, plus one copy of a 15 x 15 block to the window,
// black and white in turn so that every tick changes what the screen shows.
// bench/wine_cpu.py measures it beside the face program as a reference: what
// any painting costs under Wine, however little is painted.

#include <windows.h>

namespace {

constexpr UINT_PTR kTimerId = 1;
constexpr int kBlock = 15;

HDC screen = nullptr;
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

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER: {
      RECT rect;
      POINT cursor;
      GetWindowRect(hwnd, &rect);
      GetCursorPos(&cursor);
      shown ^= 1;
      BitBlt(screen, 52, 126, kBlock, kBlock, blocks, shown * kBlock, 0, SRCCOPY);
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
  windowClass.style = CS_OWNDC;  // as the face window's: the DC is kept
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = L"MinimalPaint";
  if (RegisterClassW(&windowClass) == 0) return 1;
  HWND hwnd = CreateWindowExW(0, L"MinimalPaint", L"MinimalPaint", WS_POPUP, 400, 300, 173, 250,
                              nullptr, nullptr, instance, nullptr);
  if (hwnd == nullptr) return 1;
  MakeBlocks(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  if (SetTimer(hwnd, kTimerId, 70, nullptr) == 0) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
