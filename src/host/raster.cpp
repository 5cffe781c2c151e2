/*
 * Draws into a block of 32-bit pixels stored row after row, and reads single pixels back. Colours
 * go through SwapRedBlue on the way in and out, and Set, Fill and Circle store them with the top
 * byte cleared. A box leaves out its right and bottom edges. Circle returns the clipped box it
 * worked in, so that a caller can refresh just that part.
 */
#include "host/raster.h"

#include <algorithm>
#include <cmath>

#include "host/failure.h"

namespace host {

void PixelBox::Include(const PixelBox& other) {
  if (other.Empty()) return;
  // An empty box takes the other whole: a minimum with its own corner could stretch the result to
  // a place neither covers.
  if (Empty()) {
    *this = other;
    return;
  }
  left = std::min(left, other.left);
  top = std::min(top, other.top);
  right = std::max(right, other.right);
  bottom = std::max(bottom, other.bottom);
}

std::uint32_t Raster::Get(std::int32_t x, std::int32_t y) const {
  // Outside the raster the answer is all ones instead of a failure.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFFu;
  return SwapRedBlue(pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                             static_cast<std::size_t>(x)]);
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

namespace {

// Nearest pixel, a half upwards; fails for what no pixel can be.
std::int32_t NearestPixel(float value) {
  // A half goes up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
  const double rounded = std::floor(static_cast<double>(value) + 0.5);
  // The negated test also catches NaN, which fails every comparison. The limit keeps x0 + r + 1 in
  // Circle within 32 bits.
  if (!(rounded >= -1e9 && rounded <= 1e9)) Fail();
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

PixelBox Raster::Circle(float cx, float cy, float radius, std::uint32_t outline,
                        std::uint32_t fill) {
  const std::int32_t x0 = NearestPixel(cx);
  const std::int32_t y0 = NearestPixel(cy);
  const std::int32_t r = NearestPixel(radius);
  if (r < 0) Fail();
  PixelBox box{std::max(x0 - r, 0), std::max(y0 - r, 0), std::min(x0 + r + 1, width_),
               std::min(y0 + r + 1, height_)};
  if (box.Empty()) return PixelBox{};
  // r * r + r stands in for (r + 0.5) squared in whole numbers. With r = 3, squared distances up
  // to 6 are inside, and 7 to 12 are rim.
  const std::int64_t outer = std::int64_t{r} * r + r;
  const std::int64_t inner = std::int64_t{r - 1} * (r - 1) + (r - 1);
  const std::uint32_t rim = SwapRedBlue(outline) & 0x00FFFFFFu;
  const std::uint32_t inside = SwapRedBlue(fill) & 0x00FFFFFFu;
  for (std::int32_t y = box.top; y < box.bottom; ++y) {
    const std::int64_t dy = y - y0;
    std::uint32_t* row = pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    for (std::int32_t x = box.left; x < box.right; ++x) {
      const std::int64_t dx = x - x0;
      const std::int64_t d2 = dx * dx + dy * dy;
      if (d2 > outer) continue;
      // For r = 0, inner comes out as 0, so without its own test the single pixel would get the
      // fill colour.
      row[x] = (r == 0 || d2 > inner) ? rim : inside;
    }
  }
  return box;
}

void Raster::CopyFrom(const Raster& source, const PixelBox& box) {
  for (std::int32_t y = std::max(box.top, 0); y < std::min(box.bottom, height_); ++y) {
    const std::int32_t left = std::max(box.left, 0);
    const std::int32_t right = std::min(box.right, width_);
    if (right <= left) continue;
    // One offset serves both rasters, so they must have the same width.
    const std::size_t offset =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(left);
    std::copy_n(source.pixels_ + offset, right - left, pixels_ + offset);
  }
}

}  // namespace host
