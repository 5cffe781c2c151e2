#include "canvas.h"

#include <cmath>

#include "failure.h"
#include "runtime.h"

namespace host {

using language::Fail;
using language::RoundToInt32;
using language::ToSingle;
using language::WindowPixel;

namespace {

bool KnownUnit(std::int16_t unit) { return unit == kUnitTwips || unit == kUnitPixels; }

// The pixel a coordinate in pixels names. A whole number, as the outline is
// read with, needs no rounding: converting it is shorter than rounding it.
std::int32_t PixelAt(float coordinate) {
  if (std::fabs(coordinate) < 2147483648.0f) {
    const auto whole = static_cast<std::int32_t>(coordinate);
    if (static_cast<float>(whole) == coordinate) return whole;
  }
  return RoundToInt32(coordinate);
}

}  // namespace

Canvas::Canvas(const WindowSettings& settings, double twipsPerPixelX, double twipsPerPixelY)
    : twipsPerPixelX_(twipsPerPixelX),
      twipsPerPixelY_(twipsPerPixelY),
      scaleMode_(settings.scaleMode),
      autoRedraw_(settings.autoRedraw),
      fillColor_(settings.fillColor) {
  if (!KnownUnit(settings.scaleMode)) Fail("scale mode");
  clientWidth_ = RoundToInt32(settings.clientWidthTwips / twipsPerPixelX);
  clientHeight_ = RoundToInt32(settings.clientHeightTwips / twipsPerPixelY);
  if (clientWidth_ <= 0 || clientHeight_ <= 0) Fail("window size");
  createdLeft_ = RoundToInt32(settings.leftTwips / twipsPerPixelX);
  createdTop_ = RoundToInt32(settings.topTwips / twipsPerPixelY);
}

void Canvas::UsePixels(Raster image, Raster next, bool hasPicture) {
  image_ = image;
  next_ = next;
  next_.CopyFrom(image_, {0, 0, clientWidth_, clientHeight_});
  frame_ = Frame(next_);
  hasPicture_ = hasPicture;
}

float Canvas::Top() { return static_cast<float>(PlacedAt().top * twipsPerPixelY_); }

float Canvas::Left() { return static_cast<float>(PlacedAt().left * twipsPerPixelX_); }

float Canvas::Width() {
  const winapi::RECT rect = PlacedAt();
  return static_cast<float>((rect.right - rect.left) * twipsPerPixelX_);
}

void Canvas::SetTop(float twips) {
  const std::int32_t top = WindowPixel(twips, twipsPerPixelY_);
  MoveTo(PlacedAt().left, top);
}

void Canvas::SetLeft(float twips) {
  const std::int32_t left = WindowPixel(twips, twipsPerPixelX_);
  MoveTo(left, PlacedAt().top);
}

double Canvas::UnitX() const { return scaleMode_ == kUnitTwips ? twipsPerPixelX_ : 1.0; }

double Canvas::UnitY() const { return scaleMode_ == kUnitTwips ? twipsPerPixelY_ : 1.0; }

void Canvas::SetScaleMode(std::int16_t unit) {
  if (!KnownUnit(unit)) Fail("scale mode");
  scaleMode_ = unit;
}

Canvas::UnitPoint Canvas::PressAt(std::int32_t x, std::int32_t y) const {
  return {static_cast<float>(x * UnitX()), static_cast<float>(y * UnitY())};
}

float Canvas::ScaleWidth() { return static_cast<float>(clientWidth_ * UnitX()); }

float Canvas::ScaleHeight() { return static_cast<float>(clientHeight_ * UnitY()); }

Colour Canvas::Point(float x, float y) {
  CheckAlive();
  // In pixels the coordinates need no division (it would be by 1), and as
  // the outline is read a row at a time, a row's pixel is worked out once.
  if (scaleMode_ == kUnitPixels) {
    if (y != rowAt_) {
      row_ = PixelAt(y);
      rowAt_ = y;
    }
    return image_.Get(PixelAt(x), row_);
  }
  return image_.Get(RoundToInt32(x / twipsPerPixelX_), RoundToInt32(y / twipsPerPixelY_));
}

void Canvas::Circle(float x, float y, float radius, Colour outline) {
  CheckAlive();
  const float cx = ToSingle(x / UnitX());
  const float cy = ToSingle(y / UnitY());
  const float r = ToSingle(radius / UnitX());  // radii are horizontal lengths
  if (autoRedraw_) {
    const PixelBox box = image_.Circle(cx, cy, r, outline, fillColor_);
    if (!box.Empty()) Invalidate(box);
  } else {
    frame_.Circle(cx, cy, r, outline, fillColor_);
  }
}

void Canvas::ShowImage(const PixelBox& box) {
  if (!alive_ || box.Empty()) return;
  frame_.Restore(image_, box);
  Put(box);
}

void Canvas::PutInvalidated(PixelBox& invalidated) {
  ShowImage(invalidated);
  invalidated = {};
}

void Canvas::ShowRefresh() {
  if (!alive_) return;
  const PixelBox due = frame_.DueRefresh();
  if (!due.Empty()) Put(due);
}

void Canvas::ShowDrawing() {
  if (!alive_) return;
  // Only what differs from the screen goes out: a tick whose eyes look where
  // they looked before puts nothing.
  const PixelBox changed = frame_.Changes();
  if (!changed.Empty()) Put(changed);
}

}  // namespace host
