// A window host that records and answers, for the logic's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host.h"
#include "raster.h"

namespace testing_support {

// Raised by FakeHost::End, so that a test sees the program end.
struct ProgramEnded {};

// One drawing call as the window received it.
struct CircleCall {
  float x, y, radius;
  host::Colour outline, fill;
  bool operator==(const CircleCall&) const = default;
};

class FakeWindow final : public host::Window {
 public:
  FakeWindow(std::vector<std::string>& log, const host::WindowSettings& settings,
             float twipsPerPixel);

  // Operations named here raise Failure: "Top", "SetLeft", "Point", ...
  std::set<std::string> failing;
  // Point fails after this many reads (-1: never).
  long pointReadsBeforeFailure = -1;

  win::WindowHandle handle = 0x4242;
  float top, left, width, twipsPerPixel;
  bool hasPicture = true;
  bool visible = false;
  std::int16_t scaleMode;
  bool autoRedraw;
  host::Colour fillColor;
  std::optional<float> scaleWidthOverride;  // answered instead of the client size
  std::optional<float> scaleHeightOverride;
  long pointReads = 0;

  // The window's image, what Point reads, and what the screen shows.
  std::int32_t clientWidth, clientHeight;
  std::vector<std::uint32_t> imagePixels, screenPixels;
  host::Raster image() { return {imagePixels.data(), clientWidth, clientHeight}; }
  host::Raster screen() { return {screenPixels.data(), clientWidth, clientHeight}; }
  std::vector<CircleCall> circles;

  win::WindowHandle Handle() override;
  float Top() override;
  void SetTop(float twips) override;
  float Left() override;
  void SetLeft(float twips) override;
  float Width() override;
  void Show() override;
  bool HasPicture() override;
  std::int16_t ScaleMode() override;
  void SetScaleMode(std::int16_t unit) override;
  bool AutoRedraw() override;
  void SetAutoRedraw(bool on) override;
  float ScaleWidth() override;
  float ScaleHeight() override;
  host::Colour Point(float x, float y) override;
  void SetFillColor(host::Colour colour) override;
  void Circle(float x, float y, float radius, host::Colour outline) override;

 private:
  void Check(const char* operation);
  float ToPixels(float value) const;
  float FromPixels(float value) const;
  std::vector<std::string>& log_;
};

class FakeHost final : public host::Host {
 public:
  // Everything the host and its window are asked, in order.
  std::vector<std::string> log;
  std::set<std::string> failing;  // "PrevInstance", "AppPath", "CreateForm", ...
  // CreateForm fails this many times before it works (-1: always).
  int creationFailures = 0;

  bool prevInstance = false;
  host::Text appPath = u"C:\\Tools";
  host::Text exeName = u"Face";
  float screenWidth = 28800;  // 1920 pixels at 15 twips a pixel
  // The file system's naming: Windows' unless a test sets "/", which also
  // makes names tell case apart and full paths start with "/".
  char16_t pathSeparator = u'\\';
  float twipsPerPixel = 15;
  // Fills a new window's image before its load event, like its picture.
  std::function<void(FakeWindow&)> paintPicture;

  std::unique_ptr<FakeWindow> window;

  bool PrevInstance() override;
  host::Text AppPath() override;
  host::Text AppExeName() override;
  char16_t PathSeparator() override;
  bool IsFullPath(const host::Text& path) override;
  bool PathsIgnoreCase() override;
  float ScreenWidth() override;
  host::Window& CreateForm(const host::WindowSettings& settings,
                           host::WindowEvents& events) override;
  [[noreturn]] void End() override;

 private:
  void Check(const char* operation);
};

}  // namespace testing_support
