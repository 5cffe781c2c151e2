// Drawing into a window's pixels in memory. Both hosts and the test doubles
// draw through this, so what a test sees is what the screen gets. Pixels are
// held as a Windows 32-bit top-down DIB holds them: 0x00RRGGBB.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// A box of pixels, its right and bottom edges left out.
struct PixelBox {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;   // exclusive
  std::int32_t bottom = 0;  // exclusive
  bool Empty() const { return right <= left || bottom <= top; }
  void Include(const PixelBox& other);
  PixelBox Intersection(const PixelBox& other) const;
  bool Overlaps(const PixelBox& other) const { return !Intersection(other).Empty(); }
};

// Converts between colour values (0x00BBGGRR) and DIB pixels (0x00RRGGBB).
constexpr std::uint32_t SwapRedBlue(std::uint32_t c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

class Raster {
 public:
  Raster(std::uint32_t* pixels, std::int32_t width, std::int32_t height)
      : pixels_(pixels), width_(width), height_(height) {}

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::uint32_t* Pixels() const { return pixels_; }

  // Colour value (0x00BBGGRR) at a pixel; 0xFFFFFFFF outside. Inline: the
  // outline is read a pixel at a time.
  std::uint32_t Get(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFFu;
    return SwapRedBlue(pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                               static_cast<std::size_t>(x)]);
  }
  void Set(std::int32_t x, std::int32_t y, std::uint32_t colour);
  void Fill(std::uint32_t colour);

  // A filled circle. Pixel (x, y) stands for the point (x, y); the circle
  // covers the pixels whose point lies within the radius of the centre,
  // which keeps its fractional part. So a circle whose centre lies within d
  // of another's covers only pixels of that other circle when its radius is
  // at most the other's minus d: a pupil never leaves the white it is drawn
  // on. Covered pixels farther than radius - 1 from the centre form the
  // rim, drawn in the outline colour; the rest is the inside, in the fill
  // colour. Draws only within the clip box when one is given. Returns the
  // pixels it may have touched, clipped to the raster (not to the box).
  PixelBox Circle(float cx, float cy, float radius, std::uint32_t outline, std::uint32_t fill,
                  const PixelBox* clip = nullptr);
  // Whether Circle() takes these: a finite centre and a finite radius of at
  // least 0.
  static bool CanDrawCircle(float cx, float cy, float radius);
  // The pixels a circle may cover, clipped to the raster.
  PixelBox CircleBox(float cx, float cy, float radius) const;

  // Copies the pixels of a box from another raster of the same size.
  void CopyFrom(const Raster& source, const PixelBox& box);
  // Copies a picture of any size unscaled to the top-left corner, cut to
  // this raster.
  void Paste(const Raster& picture);

 private:
  std::uint32_t* pixels_;
  std::int32_t width_;
  std::int32_t height_;
};

}  // namespace host
