// A window host that records and answers, for the logic's tests. Its window
// is the hosts' own canvas (host/shared/canvas.h) on pixels in memory, and
// its file naming is the host's it stands for (host_rules.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "canvas.h"
#include "host.h"
#include "host_rules.h"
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

// A window as both hosts make one: borderless, so its rectangle is the
// client area, placed where the settings say, its image filled with the
// back colour. Units, pixel reads, drawing and the snapping of its place to
// whole pixels are the canvas's; it adds a record of what it was asked and
// failures on demand.
class FakeWindow final : public host::Canvas {
 public:
  FakeWindow(std::vector<std::string>& log, const host::WindowSettings& settings,
             double twipsPerPixel);

  // Operations named here raise Failure: "Top", "SetLeft", "Point", ...
  std::set<std::string> failing;
  // Point fails after this many reads (-1: never).
  long pointReadsBeforeFailure = -1;

  winapi::WindowHandle handle = 0x4242;
  bool visible = false;
  // Answered instead of the client size, for sizes no window has.
  std::optional<float> scaleWidthOverride;
  std::optional<float> scaleHeightOverride;
  long pointReads = 0;
  std::vector<CircleCall> circles;

  // The client area in pixels; the window's image, what Point reads; and
  // what the screen shows.
  using Canvas::ClientHeight;
  using Canvas::ClientWidth;
  host::Raster& image() { return Image(); }
  const std::vector<std::uint32_t>& imagePixels() const { return imagePixels_; }
  host::Raster screen() { return {screenPixels_.data(), ClientWidth(), ClientHeight()}; }

  // What both hosts do once an event is over: the image where it changed
  // while on, then the drawing's changes, go to the screen.
  void EndEvent();
  // A paint of the whole window: the screen shows the image, and drawing
  // that is not in it is lost. After a test paints the picture into image(),
  // this makes it what the window starts with.
  void Repaint();
  // Where the window is on the screen, in pixels; moving it there is what a
  // drag does.
  winapi::RECT PlacedAt() override { return placed_; }
  void MoveTo(std::int32_t left, std::int32_t top) override;

  winapi::WindowHandle Handle() override;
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

 protected:
  void Invalidate(const host::PixelBox& box) override { invalidated_.Include(box); }
  void Put(const host::PixelBox& box) override;

 private:
  void Check(const char* operation);
  std::vector<std::string>& log_;
  std::vector<std::uint32_t> imagePixels_, nextPixels_, screenPixels_;
  winapi::RECT placed_;
  host::PixelBox invalidated_;
};

class FakeHost final : public host::Host {
 public:
  // Names files as the host it stands for does.
  explicit FakeHost(HostRules rules = HostRules::kWindows);

  const HostRules rules;

  // Everything the host and its window are asked, in order.
  std::vector<std::string> log;
  std::set<std::string> failing;  // "PrevInstance", "AppPath", "CreateForm", ...
  // CreateForm fails this many times before it works (-1: always).
  int creationFailures = 0;

  bool prevInstance = false;
  language::Text appPath;  // "C:\Tools" for Windows, "/opt/Tools" for POSIX
  language::Text exeName = u"Face";
  float screenWidth = 28800;  // 1920 pixels at 15 twips a pixel
  double twipsPerPixel = 15;
  // Fills a new window's image before its load event, like its picture.
  std::function<void(FakeWindow&)> paintPicture;

  std::unique_ptr<FakeWindow> window;

  bool PrevInstance() override;
  language::Text AppPath() override;
  language::Text AppExeName() override;
  char16_t PathSeparator() override;
  bool IsFullPath(const language::Text& path) override;
  bool PathsIgnoreCase() override;
  float ScreenWidth() override;
  host::Window& CreateForm(const host::WindowSettings& settings,
                           host::WindowEvents& events) override;
  [[noreturn]] void End() override;

 private:
  void Check(const char* operation);
};

}  // namespace testing_support
