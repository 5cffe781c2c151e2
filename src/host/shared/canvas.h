// The part of a window that every host does the same way: its place in
// twips, its coordinate unit, persistent image and fill colour, reading its
// pixels and drawing circles, and the frame that takes an event's drawing to
// the screen in one piece once the event is over. A host's window derives
// from it and adds what only the platform does: the window itself, where it
// is in pixels and moving it, the screen.
#pragma once

#include <cstdint>

#include "failure.h"
#include "frame.h"
#include "host.h"
#include "raster.h"

namespace host {

class Canvas : public Window {
 public:
  float Top() override;
  void SetTop(float twips) override;
  float Left() override;
  void SetLeft(float twips) override;
  float Width() override;
  bool HasPicture() override { return hasPicture_; }
  std::int16_t ScaleMode() override { return scaleMode_; }
  void SetScaleMode(std::int16_t unit) override;
  bool AutoRedraw() override { return autoRedraw_; }
  void SetAutoRedraw(bool on) override { autoRedraw_ = on; }
  float ScaleWidth() override;
  float ScaleHeight() override;
  Colour Point(float x, float y) override;
  void SetFillColor(Colour colour) override { fillColor_ = colour; }
  void Circle(float x, float y, float radius, Colour outline) override;

 protected:
  // Works out the client size in pixels; fails for a unit or a size that no
  // window can have.
  Canvas(const WindowSettings& settings, double twipsPerPixelX, double twipsPerPixelY);

  std::int32_t ClientWidth() const { return clientWidth_; }
  std::int32_t ClientHeight() const { return clientHeight_; }
  // Where the settings put the window at its creation, in pixels.
  std::int32_t CreatedLeft() const { return createdLeft_; }
  std::int32_t CreatedTop() const { return createdTop_; }
  double TwipsPerPixelX() const { return twipsPerPixelX_; }
  double TwipsPerPixelY() const { return twipsPerPixelY_; }

  // A press at a pixel of the client area where MouseDown is told it was:
  // in the current unit.
  struct UnitPoint {
    float x;
    float y;
  };
  UnitPoint PressAt(std::int32_t x, std::int32_t y) const;

  // Takes the host's two rasters of the client size: the persistent image
  // (background and picture already in it) and the next frame, which starts
  // as the image.
  void UsePixels(Raster image, Raster next, bool hasPicture);
  Raster& Image() { return image_; }
  Raster& Next() { return next_; }
  Frame& Drawing() { return frame_; }
  Colour FillColor() const { return fillColor_; }

  // The window's rectangle on the screen, in pixels.
  virtual winapi::RECT PlacedAt() = 0;
  // Moves the window's top-left corner to a pixel of the screen.
  virtual void MoveTo(std::int32_t left, std::int32_t top) = 0;
  // Whether the platform's window exists, as the host learns it. Not a
  // question to the platform: the outline is read through it a pixel at a
  // time.
  void SetAlive(bool alive) { alive_ = alive; }
  // Fails when the platform's window is gone (or not there yet).
  void CheckAlive() const {
    if (!alive_) language::Fail("window gone");
  }
  // The persistent image changed within a box while it was on: the screen
  // is to show that box of it again.
  virtual void Invalidate(const PixelBox& box) = 0;

  // Runs one of the logic's event handlers, a failure it lets through
  // dropped, then takes what it drew to the screen in one piece. A refresh
  // that is due goes out first.
  template <class Handler>
  void Raise(Handler&& handler) {
    ShowRefresh();
    language::RunHandler(handler);
    ShowDrawing();
  }
  // What the frame changed goes out through Put; nothing while the
  // platform's window is not there.
  virtual void ShowDrawing();
  void ShowRefresh();
  // Copies a box of the next frame to the window on the screen.
  virtual void Put(const PixelBox& box) = 0;
  // The screen shows the persistent image again within a box: drawing that
  // is not in the image is lost there. Nothing while the platform's window
  // is not there.
  void ShowImage(const PixelBox& box);
  // For a host whose screen nothing repaints from the persistent image: the
  // boxes it gathered from Invalidate are shown again, and the gathering
  // starts again.
  void PutInvalidated(PixelBox& invalidated);

 private:
  // Twips or pixels per pixel, for the current unit.
  double UnitX() const;
  double UnitY() const;

  const double twipsPerPixelX_;
  const double twipsPerPixelY_;
  std::int32_t clientWidth_ = 0;
  std::int32_t clientHeight_ = 0;
  std::int32_t createdLeft_ = 0;
  std::int32_t createdTop_ = 0;
  Raster image_{nullptr, 0, 0};
  Raster next_{nullptr, 0, 0};
  Frame frame_;
  bool hasPicture_ = false;
  bool alive_ = false;
  // The last row Point read in pixels: its coordinate and its pixel.
  float rowAt_ = 0;
  std::int32_t row_ = 0;
  std::int16_t scaleMode_;
  bool autoRedraw_;
  Colour fillColor_;
};

}  // namespace host
