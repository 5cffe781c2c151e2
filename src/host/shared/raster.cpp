/*
 * Clips and writes pixels in a caller's buffer of 32-bit values, stored row after row with no
 * padding. Set, Fill and Circle swap the colour they are given and mask off its top byte, so what
 * they store has 0 there. Circle takes its bounds from CircleBox and returns that box, so a caller
 * can gather boxes with Include and later restore just those pixels with CopyFrom.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>

#include "failure.h"

namespace host {

using language::Fail;

void PixelBox::Include(const PixelBox& other) {
  // Empty boxes are dealt with first, as min and max would stretch the result to their corners:
  // 5..8 included in a default box would give 0..8.
  if (other.Empty()) return;
  if (Empty()) {
    *this = other;
    return;
  }
  left = std::min(left, other.left);
  top = std::min(top, other.top);
  right = std::max(right, other.right);
  bottom = std::max(bottom, other.bottom);
}

// Boxes that do not meet come out with crossed edges, which Empty() reports: 0..4 and 6..9 give
// left 6, right 4.
PixelBox PixelBox::Intersection(const PixelBox& other) const {
  return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
          std::min(bottom, other.bottom)};
}

void Raster::Set(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
          static_cast<std::size_t>(x)] = SwapRedBlue(colour) & 0x00FFFFFFu;
}

void Raster::Fill(std::uint32_t colour) {
  std::fill_n(pixels_, static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
              SwapRedBlue(colour) & 0x00FFFFFFu);
}

bool Raster::CanDrawCircle(float cx, float cy, float radius) {
  return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(radius) && radius >= 0;
}

PixelBox Raster::CircleBox(float cx, float cy, float radius) const {
  const double x0 = cx;
  const double y0 = cy;
  const double r = radius;
  // Clipped in doubles, so a centre far off the raster is no trouble.
  const double left = std::max(std::ceil(x0 - r), 0.0);
  const double top = std::max(std::ceil(y0 - r), 0.0);
  // Adding 1 makes the edge exclusive: centre 5.5 and radius 2 give left ceil(3.5) = 4 and right
  // floor(7.5) + 1 = 8, so columns 4 to 7.
  const double right = std::min(std::floor(x0 + r) + 1, static_cast<double>(width_));
  const double bottom = std::min(std::floor(y0 + r) + 1, static_cast<double>(height_));
  // Must come before the casts: a far-off centre leaves an edge that no int32 holds, and such a
  // box is always empty here.
  if (right <= left || bottom <= top) return PixelBox{};
  return PixelBox{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                  static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
}

PixelBox Raster::Circle(float cx, float cy, float radius, std::uint32_t outline, std::uint32_t fill,
                        const PixelBox* clip) {
  if (!CanDrawCircle(cx, cy, radius)) Fail("circle");
  const PixelBox box = CircleBox(cx, cy, radius);
  const PixelBox drawn = clip != nullptr ? box.Intersection(*clip) : box;
  if (drawn.Empty()) return box;
  const double x0 = cx;
  const double y0 = cy;
  const double r = radius;
  const double outer = r * r;
  // Below radius 1 there is no inside: -1 is under any squared distance, so each covered pixel is
  // rim. Radius 3 gives 4, so squared distances above 4 and up to 9 are rim.
  const double inner = r >= 1 ? (r - 1) * (r - 1) : -1;
  const std::uint32_t rim = SwapRedBlue(outline) & 0x00FFFFFFu;
  const std::uint32_t inside = SwapRedBlue(fill) & 0x00FFFFFFu;
  for (std::int32_t y = drawn.top; y < drawn.bottom; ++y) {
    const double dy = y - y0;
    // The drawn box lies within the raster already, so rows and columns need no further check.
    std::uint32_t* row = pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    for (std::int32_t x = drawn.left; x < drawn.right; ++x) {
      const double dx = x - x0;
      const double d2 = dx * dx + dy * dy;
      if (d2 > outer) continue;
      row[x] = d2 > inner ? rim : inside;
    }
  }
  return box;
}

void Raster::Paste(const Raster& picture) {
  const std::int32_t width = std::min(width_, picture.width_);
  const std::int32_t height = std::min(height_, picture.height_);
  for (std::int32_t y = 0; y < height; ++y) {
    // Each side steps by its own width, as the two rasters may differ.
    std::copy_n(
        picture.pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width_),
        width, pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_));
  }
}

void Raster::CopyFrom(const Raster& source, const PixelBox& box) {
  for (std::int32_t y = std::max(box.top, 0); y < std::min(box.bottom, height_); ++y) {
    const std::int32_t left = std::max(box.left, 0);
    const std::int32_t right = std::min(box.right, width_);
    if (right <= left) continue;
    // One offset serves both rasters, which is why their widths must match.
    const std::size_t offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                               static_cast<std::size_t>(left);
    std::copy_n(source.pixels_ + offset, right - left, pixels_ + offset);
  }
}

}  // namespace host
