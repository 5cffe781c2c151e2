// The face window: its fixed settings, its handlers and the eye tracking
// that runs on every tick of its timer.
#pragma once

#include <optional>

#include "commands.h"
#include "host.h"
#include "trimmer.h"
#include "winapi.h"

namespace app {

// The window's fixed settings.
extern const host::WindowSettings kMouseWatchSettings;

// Where the eyes are in the face picture, in client pixels.
inline constexpr std::int32_t kEye1X = 59;
inline constexpr std::int32_t kEye1Y = 133;
inline constexpr std::int32_t kEye2X = 116;
inline constexpr std::int32_t kEye2Y = 132;

class fMouseWatch final : public host::WindowEvents {
 public:
  fMouseWatch(host::Host& host, winapi::WinApi& api, Commands& commands)
      : host_(host), api_(api), commands_(commands) {}

  // The host window; created (and loaded) by the host on first use.
  host::Window& window();

  void Load(host::Window& me) override;
  void MouseDown(std::int16_t button, std::int16_t shift, float x, float y) override;
  void DblClick() override;
  void TimerTick() override { EyeTracker(); }

  // Paints both eyes looking towards the mouse pointer.
  void EyeTracker();

  // Members, in their order of declaration; all empty or zero at creation.
  std::optional<cTrimmer> Trimmer;
  winapi::POINT CursorPos{};
  winapi::RECT WindowRect{};
  winapi::POINT Eye1{};
  winapi::POINT Eye2{};
  double Dist1 = 0;
  double Dist2 = 0;
  double Dir1Y = 0;
  double Dir1X = 0;
  double Dir2Y = 0;
  double Dir2X = 0;

 private:
  cTrimmer& trimmer();

  host::Host& host_;
  winapi::WinApi& api_;
  Commands& commands_;
  host::Window* me_ = nullptr;
};

// The program's face window variable: the window is made on first use.
class FaceWindowVariable {
 public:
  FaceWindowVariable(host::Host& host, winapi::WinApi& api, Commands& commands)
      : host_(host), api_(api), commands_(commands) {}

  fMouseWatch& operator()();
  bool created() const { return form_.has_value(); }

 private:
  host::Host& host_;
  winapi::WinApi& api_;
  Commands& commands_;
  std::optional<fMouseWatch> form_;
};

}  // namespace app
