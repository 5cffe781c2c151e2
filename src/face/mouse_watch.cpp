/*
 * Shows a small face whose pupils turn towards the mouse pointer. The window is made on first use,
 * and its load event stores the host window that the other handlers rely on. Timer ticks then turn
 * window and pointer positions into a direction per eye and repaint both eyes. A double click
 * stores the position and ends the program.
 */
#include "mouse_watch.h"

#include <cmath>

#include "failure.h"
#include "resource_ids.h"

namespace app {

using language::Attempt;

const host::WindowSettings kMouseWatchSettings{
    .title = u"Form1",
    .leftTwips = 1380,
    .topTwips = 2235,
    .clientWidthTwips = 2595,
    .clientHeightTwips = 3750,
    .backColor = 0x00FFFFFF,
    // No foreground colour (black): nothing is drawn in it, as every circle
    // names its own outline.
    .fillColor = 0x00FFFFC0,
    .scaleMode = host::kUnitPixels,
    .autoRedraw = false,
    .showInTaskbar = false,
    .pictureResource = IDB_FACE,
    .iconResource = IDI_PROGRAM,
    .timerIntervalMs = 70,
};

namespace {

constexpr host::Colour kEyeWhite = 0x00FFF8F8;
constexpr host::Colour kPupil = 0x00000000;
constexpr float kWhiteRadius = 6;
constexpr float kPupilRadius = 3;
// Shift and pupil radius add up to the white's radius (3 + 3 = 6), so a fully shifted pupil just
// reaches the rim, and repainting the white covers it.
constexpr double kPupilShift = 3;

}  // namespace

fMouseWatch& FaceWindowVariable::operator()() {
  if (!form_) {
    // The load event runs inside CreateForm, before the first use goes on.
    fMouseWatch& form = form_.emplace(host_, api_, commands_);
    // The form is stored before this call, so a use from within its load event gets the same form,
    // not a second one. After a failure it is dropped, and the next use tries again.
    try {
      host_.CreateForm(kMouseWatchSettings, form);
    } catch (...) {
      form_.reset();
      throw;
    }
  }
  return *form_;
}

host::Window& fMouseWatch::window() {
  if (me_ == nullptr) language::Fail("no face window");
  return *me_;
}

cTrimmer& fMouseWatch::trimmer() {
  if (!Trimmer) Trimmer.emplace(api_);
  return *Trimmer;
}

void fMouseWatch::Load(host::Window& me) {
  me_ = &me;
  Attempt([&] { trimmer().TrimForm(me); });
  Attempt([&] {
    api_.SetWindowPos(me.Handle(), winapi::HWND_TOPMOST, 0, 0, 0, 0,
                      winapi::SWP_NOSIZE | winapi::SWP_NOMOVE | winapi::SWP_NOACTIVATE);
  });
}

// No failure handling of its own: what fails passes to the host.
void fMouseWatch::MouseDown(std::int16_t button, std::int16_t /*shift*/, float /*x*/, float /*y*/) {
  if (button == 1) trimmer().GrabForm(window());
}

void fMouseWatch::DblClick() {
  // Settings land only beside the executable (see AppModul::Main).
  Attempt([&] {
    // A relative path would write wherever the current folder happens to be. Position values are
    // in twips and attempted separately, so losing one still lets the other be stored.
    if (host_.IsFullPath(commands_.IniFile))
      commands_.WriteIniString(commands_.AppName, u"Top", language::NumberToText(window().Top()),
                               commands_.IniFile);
  });
  Attempt([&] {
    if (host_.IsFullPath(commands_.IniFile))
      commands_.WriteIniString(commands_.AppName, u"Left", language::NumberToText(window().Left()),
                               commands_.IniFile);
  });
  Attempt([&] { host_.End(); });
}

void fMouseWatch::EyeTracker() {
  using language::Divide;
  using language::Subtract;
  // Distances are worked out in doubles from 32-bit differences.
  const auto distance = [](std::int32_t dx, std::int32_t dy) {
    const double x = dx;
    const double y = dy;
    return language::Checked(std::sqrt(language::Checked(x * x + y * y)));
  };
  Attempt([&] { api_.GetWindowRect(window().Handle(), WindowRect); });
  Attempt([&] { Eye1.x = language::Add(WindowRect.left, kEye1X); });
  Attempt([&] { Eye1.y = language::Add(WindowRect.top, kEye1Y); });
  Attempt([&] { Eye2.x = language::Add(WindowRect.left, kEye2X); });
  Attempt([&] { Eye2.y = language::Add(WindowRect.top, kEye2Y); });
  Attempt([&] { api_.GetCursorPos(CursorPos); });
  Attempt([&] { Dist1 = distance(Subtract(Eye1.x, CursorPos.x), Subtract(Eye1.y, CursorPos.y)); });
  Attempt([&] { Dist2 = distance(Subtract(Eye2.x, CursorPos.x), Subtract(Eye2.y, CursorPos.y)); });
  // A pointer exactly on the eye gives distance 0; dividing the zero differences by 1 instead
  // keeps the pupil centred.
  Attempt([&] {
    if (Dist1 == 0) Dist1 = 1;
  });
  Attempt([&] {
    if (Dist2 == 0) Dist2 = 1;
  });
  // With the window at (100, 200) the first eye is at (159, 333). A pointer at (189, 293) gives
  // differences -30 and 40, distance 50 and direction (-0.6, 0.8), which puts the pupil at (60.8,
  // 130.6), right and up.
  Attempt([&] { Dir1Y = Divide(Subtract(Eye1.y, CursorPos.y), Dist1); });
  Attempt([&] { Dir1X = Divide(Subtract(Eye1.x, CursorPos.x), Dist1); });
  Attempt([&] { Dir2Y = Divide(Subtract(Eye2.y, CursorPos.y), Dist2); });
  Attempt([&] { Dir2X = Divide(Subtract(Eye2.x, CursorPos.x), Dist2); });
  // Set on every tick, as the previous one ended with the pupil colour. Whites come before pupils,
  // which must lie on top.
  Attempt([&] { window().SetFillColor(kEyeWhite); });
  Attempt([&] { window().Circle(kEye1X, kEye1Y, kWhiteRadius, kEyeWhite); });
  Attempt([&] { window().Circle(kEye2X, kEye2Y, kWhiteRadius, kEyeWhite); });
  Attempt([&] { window().SetFillColor(kPupil); });
  Attempt([&] {
    window().Circle(language::ToSingle(language::Checked(kEye1X - kPupilShift * Dir1X)),
                    language::ToSingle(language::Checked(kEye1Y - kPupilShift * Dir1Y)),
                    kPupilRadius, kPupil);
  });
  Attempt([&] {
    window().Circle(language::ToSingle(language::Checked(kEye2X - kPupilShift * Dir2X)),
                    language::ToSingle(language::Checked(kEye2Y - kPupilShift * Dir2Y)),
                    kPupilRadius, kPupil);
  });
}

}  // namespace app
