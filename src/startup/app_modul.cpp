#include "app_modul.h"

#include "failure.h"

namespace app {

using language::Attempt;

void AppModul::Main() {
  Attempt([&] {
    if (host_.PrevInstance()) host_.End();
  });
  Attempt([&] { commands_.InitPaths(); });
  Attempt([&] { InitIniFile(); });
  // Settings are read and written only beside the executable: with no full
  // path for the settings file, nothing is read and the defaults hold.
  Text savedTop;
  Text savedLeft;
  Attempt([&] {
    if (host_.IsFullPath(commands_.IniFile))
      savedTop = commands_.ReadIniString(commands_.AppName, u"Top", commands_.IniFile, u"");
  });
  Attempt([&] {
    if (host_.IsFullPath(commands_.IniFile))
      savedLeft = commands_.ReadIniString(commands_.AppName, u"Left", commands_.IniFile, u"");
  });
  PlaceFaceWindow(savedTop, savedLeft);
  Attempt([&] { fMouseWatch_().window().Show(); });
}

// Top before left; at the first start (both texts empty) the face sits at
// the top edge of the screen, centred. So does a face saved where no part
// of it is on any monitor now (one since unplugged), where nobody could see
// or reach it; the settings file keeps the saved place until the next
// double-click.
void AppModul::PlaceFaceWindow(const Text& savedTop, const Text& savedLeft) {
  if (!savedTop.empty() || !savedLeft.empty()) {
    Attempt([&] {
      fMouseWatch_().window().SetTop(language::ToSingle(language::TextToNumber(savedTop)));
    });
    Attempt([&] {
      fMouseWatch_().window().SetLeft(language::ToSingle(language::TextToNumber(savedLeft)));
    });
    bool lost = false;
    Attempt([&] { lost = OffEveryMonitor(); });
    if (!lost) return;
  }
  PlaceAtTopCentre();
}

void AppModul::PlaceAtTopCentre() {
  Attempt([&] { fMouseWatch_().window().SetTop(0.0f); });
  Attempt([&] {
    const std::int32_t screenWidth = language::RoundToInt32(host_.ScreenWidth());
    const std::int32_t windowWidth = language::RoundToInt32(fMouseWatch_().window().Width());
    fMouseWatch_().window().SetLeft(
        static_cast<float>(language::Subtract(screenWidth / 2, windowWidth / 2)));
  });
}

// Where the window's place can't be told, it stays where it was put.
bool AppModul::OffEveryMonitor() {
  winapi::RECT rect{};
  if (api_.GetWindowRect(fMouseWatch_().window().Handle(), rect) == 0) return false;
  return api_.MonitorFromRect(rect, winapi::MONITOR_DEFAULTTONULL) == 0;
}

void AppModul::InitIniFile() {
  Attempt([&] { commands_.AppName = u"Vorlane Skellup"; });
  Text longPath;
  Attempt([&] {
    longPath = commands_.GetLongFileName(commands_.AppPath + commands_.ExeName + u".exe");
  });
  Attempt([&] {
    if (longPath.size() < 3) language::Fail("program path");
    commands_.IniFile = longPath.substr(0, longPath.size() - 3) + u"ini";
  });
}

}  // namespace app
