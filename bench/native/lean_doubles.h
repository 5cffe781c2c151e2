// Doubles cheap enough not to hide the logic's own cost: a window that
// keeps its image and next frame in memory and draws as every host does (through
// the shared canvas), and Windows functions that only count.
#pragma once

#include <vector>

#include "canvas.h"
#include "host.h"
#include "raster.h"
#include "winapi.h"

namespace bench {

class LeanWindow final : public host::Canvas {
 public:
  // Both buffers start white. next_ is copied from image_, so image_ has to stay declared before
  // it: members are initialised in the order of their declaration.
  LeanWindow(std::int32_t width, std::int32_t height)
      : Canvas(Settings(width, height), 15, 15),
        image_(static_cast<std::size_t>(width * height), 0xFFFFFF),
        next_(image_) {
    // Done in the body because the canvas base is built before the two vectors exist. The rasters
    // point into the vectors' memory, so neither vector may be resized afterwards.
    UsePixels(host::Raster(image_.data(), width, height), host::Raster(next_.data(), width, height),
              true);
    SetAlive(true);
  }

  std::vector<std::uint32_t>& image() { return image_; }
  // The box last given to Put, or an empty one if nothing was put since EndEvent cleared it.
  host::PixelBox shown;

  // What a host does once an event is over: the changed pixels go to the
  // screen.
  void EndEvent() {
    shown = {};
    ShowDrawing();
  }

  // One constant will do, as CountingApi looks at no window handle.
  winapi::WindowHandle Handle() override { return 1; }
  void Show() override {}

 protected:
  winapi::RECT PlacedAt() override { return {0, 0, ClientWidth(), ClientHeight()}; }
  void MoveTo(std::int32_t, std::int32_t) override {}
  void Invalidate(const host::PixelBox&) override {}
  // Copies no pixels, so the cost of a real screen stays out of the measurement.
  void Put(const host::PixelBox& box) override { shown = box; }

 private:
  // Static because it runs before the base is constructed. At 15 twips to the pixel, 173 x 250
  // pixels become 2595 x 3750 twips.
  static host::WindowSettings Settings(std::int32_t width, std::int32_t height) {
    host::WindowSettings settings{};
    settings.clientWidthTwips = static_cast<float>(width) * 15;
    settings.clientHeightTwips = static_cast<float>(height) * 15;
    settings.scaleMode = host::kUnitPixels;
    return settings;
  }

  std::vector<std::uint32_t> image_, next_;
};

// Answers mostly with success, so that callers take their ordinary path, and counts only the
// creating and combining of regions.
class CountingApi final : public winapi::WinApi {
 public:
  // A window of 173 x 250 at (100, 200): 273 - 100 and 450 - 200. SetWindowPos leaves it as it is.
  winapi::RECT rect{100, 200, 273, 450};
  winapi::POINT cursor{0, 0};
  long regionCalls = 0;

  std::int32_t SetWindowPos(winapi::WindowHandle, winapi::WindowHandle, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t, std::uint32_t) override {
    return 1;
  }
  std::int32_t GetWindowRect(winapi::WindowHandle, winapi::RECT& r) override {
    r = rect;
    return 1;
  }
  std::int32_t GetCursorPos(winapi::POINT& p) override {
    p = cursor;
    return 1;
  }
  std::int32_t SetWindowRgn(winapi::WindowHandle, winapi::RegionHandle, std::int32_t) override {
    return 1;
  }
  std::int32_t ReleaseCapture() override { return 1; }
  std::intptr_t SendMessageA(winapi::WindowHandle, std::uint32_t, std::uintptr_t,
                             std::intptr_t) override {
    return 0;
  }
  winapi::MonitorHandle MonitorFromRect(const winapi::RECT&, std::uint32_t) override { return 1; }
  // The raised count doubles as the handle, so handles are never 0 and no two are alike: create,
  // combine, create gives the handles 1 and 3.
  winapi::RegionHandle CreateRectRgn(std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t) override {
    return static_cast<winapi::RegionHandle>(++regionCalls);
  }
  std::int32_t CombineRgn(winapi::RegionHandle, winapi::RegionHandle, winapi::RegionHandle,
                          std::int32_t) override {
    ++regionCalls;
    // COMPLEXREGION; 0 would mean an error.
    return 3;
  }
  std::int32_t DeleteObject(winapi::RegionHandle) override { return 1; }
  // 0 means failure, which sends Commands::GetLongFileName to its own recasing where the host's
  // paths ignore case.
  std::uint32_t GetLongPathNameW(const char16_t*, char16_t*, std::uint32_t) override { return 0; }
  std::uint32_t GetPrivateProfileStringW(const char16_t*, const char16_t*, const char16_t*,
                                         char16_t*, std::uint32_t, const char16_t*) override {
    // No characters copied, so Commands::ReadIniString returns its default value.
    return 0;
  }
  std::int32_t WritePrivateProfileStringW(const char16_t*, const char16_t*, const char16_t*,
                                          const char16_t*) override {
    return 1;
  }
  std::uint32_t GetLastError() override { return 0; }
  char16_t UpperCase(char16_t c) override { return c; }
  char16_t LowerCase(char16_t c) override { return c; }
};

}  // namespace bench
