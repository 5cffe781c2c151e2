// The face window on Windows, made from the face window's own settings and
// driven by real messages: the timer it asks Windows for, and the presses
// it hands to the logic.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mouse_watch.h"
#include "win32_window.h"

// After the host's headers: <windows.h> defines macros named like the
// seam's constants.
#include <windows.h>

namespace {

// SetTimer as the window calls it: through the executable's import slot,
// which the test points at a recorder that calls Windows' own.
using SetTimerFunction = decltype(&::SetTimer);
extern "C" SetTimerFunction setTimerSlot __asm__("__imp__SetTimer@16");

struct TimerCall {
  HWND window;
  UINT_PTR id;
  UINT periodMs;
  bool operator==(const TimerCall&) const = default;
};
std::vector<TimerCall> timerCalls;
SetTimerFunction realSetTimer = nullptr;

UINT_PTR WINAPI RecordSetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC procedure) {
  timerCalls.push_back({window, id, periodMs});
  return realSetTimer(window, id, periodMs, procedure);
}

void PointSetTimerAt(SetTimerFunction function) {
  DWORD was = 0;
  ASSERT_TRUE(VirtualProtect(&setTimerSlot, sizeof setTimerSlot, PAGE_READWRITE, &was));
  setTimerSlot = function;
  VirtualProtect(&setTimerSlot, sizeof setTimerSlot, was, &was);
}

struct Press {
  std::int16_t button, shift;
  float x, y;
  bool operator==(const Press&) const = default;
};

class Events final : public host::WindowEvents {
 public:
  void Load(host::Window&) override {}
  void MouseDown(std::int16_t button, std::int16_t shift, float x, float y) override {
    presses.push_back({button, shift, x, y});
  }
  void DblClick() override {}
  void TimerTick() override {}

  std::vector<Press> presses;
};

constexpr wchar_t kClassName[] = L"VorlaneSkellup.WindowTest";

// The face window's settings; the tests carry no artwork.
host::WindowSettings FaceSettings() {
  host::WindowSettings settings = app::kMouseWatchSettings;
  settings.pictureResource = 0;
  return settings;
}

struct FaceWindow {
  explicit FaceWindow(const host::WindowSettings& settings) : window(events, settings, 15, 15) {
    static const bool registered = [] {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof windowClass;
      windowClass.style = CS_DBLCLKS;
      windowClass.lpfnWndProc = win32::Win32Window::Procedure;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = kClassName;
      return RegisterClassExW(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    window.Create(GetModuleHandleW(nullptr), kClassName, settings);
  }
  HWND Handle() { return reinterpret_cast<HWND>(window.Handle()); }

  Events events;
  win32::Win32Window window;
};

TEST(FaceWindowTimer, SetTimerGetsTheFaceWindowAnd70Ms) {
  realSetTimer = setTimerSlot;
  PointSetTimerAt(&RecordSetTimer);
  timerCalls.clear();
  {
    FaceWindow face(FaceSettings());
    EXPECT_EQ(timerCalls, (std::vector<TimerCall>{{face.Handle(), 1, 70}}));
    EXPECT_TRUE(KillTimer(face.Handle(), 1)) << "Windows keeps no such timer";
  }
  timerCalls.clear();
  {
    host::WindowSettings settings = FaceSettings();
    settings.timerIntervalMs = 0;  // a window without a timer
    FaceWindow face(settings);
    EXPECT_TRUE(timerCalls.empty());
  }
  PointSetTimerAt(realSetTimer);
}

// Windows' button messages as MouseDown takes them: the button (1 left,
// 2 right, 4 middle), the keys held (1 Shift, 2 Ctrl, 4 Alt, added
// together) and where, in the window's current unit.
TEST(FaceWindowPress, MouseDownGetsTheButtonTheKeysAndThePlace) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM keys;
    bool alt;
    std::int16_t x, y;
    std::int16_t unit;
    Press press;
  };
  const Case cases[] = {
      {"left", WM_LBUTTONDOWN, MK_LBUTTON, false, 10, 20, host::kUnitPixels, {1, 0, 10, 20}},
      {"left with Shift",
       WM_LBUTTONDOWN,
       MK_LBUTTON | MK_SHIFT,
       false,
       10,
       20,
       host::kUnitPixels,
       {1, 1, 10, 20}},
      {"right with Ctrl",
       WM_RBUTTONDOWN,
       MK_RBUTTON | MK_CONTROL,
       false,
       10,
       20,
       host::kUnitPixels,
       {2, 2, 10, 20}},
      {"middle with Alt",
       WM_MBUTTONDOWN,
       MK_MBUTTON,
       true,
       10,
       20,
       host::kUnitPixels,
       {4, 4, 10, 20}},
      {"all three keys, another button held",
       WM_LBUTTONDOWN,
       MK_SHIFT | MK_CONTROL | MK_RBUTTON,
       true,
       10,
       20,
       host::kUnitPixels,
       {1, 7, 10, 20}},
      {"right, twice quickly",
       WM_RBUTTONDBLCLK,
       MK_RBUTTON,
       false,
       172,
       249,
       host::kUnitPixels,
       {2, 0, 172, 249}},
      {"left of and above the window, while captured",
       WM_LBUTTONDOWN,
       MK_LBUTTON,
       false,
       -5,
       -7,
       host::kUnitPixels,
       {1, 0, -5, -7}},
      {"in twips", WM_LBUTTONDOWN, MK_LBUTTON, false, 10, 20, host::kUnitTwips, {1, 0, 150, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaceWindow face(FaceSettings());
    face.window.SetScaleMode(c.unit);
    BYTE keys[256] = {};
    ASSERT_TRUE(GetKeyboardState(keys));
    keys[VK_MENU] = c.alt ? 0x80 : 0;
    ASSERT_TRUE(SetKeyboardState(keys));
    SendMessageW(face.Handle(), c.message, c.keys,
                 MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y)));
    EXPECT_EQ(face.events.presses, std::vector<Press>{c.press});
  }
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_MENU] = 0;
  SetKeyboardState(keys);
}

}  // namespace
