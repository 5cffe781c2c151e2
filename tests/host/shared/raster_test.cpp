/*
 * Draws circles and pastes pictures into small rasters in memory, then checks the stored pixels
 * and the boxes that Circle returns. Canvas owns the pixel memory and gives the raster a pointer
 * into it, so a test can draw through the raster and look at the result through either one. Shapes
 * are compared as rows of text, which makes a wrong pixel visible in the failure message. The
 * paste test uses plain vectors instead, because its two rasters differ in size.
 */
#include "raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Canvas {
  // Must stay declared before raster: members are initialised in this order, and raster takes
  // pixels.data().
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(20 * 20, 0);
  host::Raster raster{pixels.data(), 20, 20};
  // The circle's pixels as rows of '.', 'o' (outline) and '#' (fill).
  std::vector<std::string> Rows(std::int32_t top, std::int32_t bottom, std::int32_t left,
                                std::int32_t right) const {
    std::vector<std::string> rows;
    for (std::int32_t y = top; y < bottom; ++y) {
      std::string row;
      for (std::int32_t x = left; x < right; ++x) {
        const std::uint32_t c = raster.Get(x, y);
        // Only these two exact colours show, so a circle to be compared as text must have outline
        // 0x0000FF and fill 0xFF0000.
        row += c == 0x0000FF ? 'o' : c == 0xFF0000 ? '#' : '.';
      }
      rows.push_back(row);
    }
    return rows;
  }
};

TEST(RasterCircle, RadiusThreeCoversThePixelsWithinThree) {
  Canvas canvas;
  const host::PixelBox box = canvas.raster.Circle(10, 10, 3, 0x0000FF, 0xFF0000);
  // Right and bottom are exclusive: the circle spans 10 - 3 = 7 to 10 + 3 = 13, and the box ends
  // at 14.
  EXPECT_EQ(box.left, 7);
  EXPECT_EQ(box.top, 7);
  EXPECT_EQ(box.right, 14);
  EXPECT_EQ(box.bottom, 14);
  // Pixel (8,8) lies 2.83 from the centre and is covered, while (7,9) lies 3.16 away and is not.
  EXPECT_EQ(canvas.Rows(6, 15, 6, 15), (std::vector<std::string>{
                                           ".........",
                                           "....o....",
                                           "..oo#oo..",
                                           "..o###o..",
                                           ".o#####o.",
                                           "..o###o..",
                                           "..oo#oo..",
                                           "....o....",
                                           ".........",
                                       }));
}

TEST(RasterCircle, AFractionalCentreKeepsItsFraction) {
  Canvas canvas;
  canvas.raster.Circle(10.5f, 10.0f, 1.5f, 0x0000FF, 0xFF0000);
  // Row 10 runs from x = 9 to 12, both ends exactly 1.5 from 10.5; a centre rounded to a whole
  // pixel would give an odd width.
  EXPECT_EQ(canvas.Rows(8, 13, 8, 14), (std::vector<std::string>{
                                           "......",
                                           "..oo..",
                                           ".o##o.",
                                           "..oo..",
                                           "......",
                                       }));
}

// Wherever the pointer is, the pupil (radius 3, 3 pixels from the eye's
// centre) covers only pixels of the white (radius 6), so the next white
// paints the old pupil away completely.
TEST(RasterCircle, APupilNeverLeavesItsWhite) {
  // Steps of a tenth of a degree. The pupil's far edge touches the white's edge, 3 + 3 = 6, so
  // rounding in px or py could push a pixel out.
  for (int step = 0; step < 3600; ++step) {
    const double angle = step * 3.14159265358979 / 1800;
    const float px = static_cast<float>(10 - 3 * std::cos(angle));
    const float py = static_cast<float>(10 - 3 * std::sin(angle));
    Canvas white;
    white.raster.Circle(10, 10, 6, 0x0000FF, 0x0000FF);
    Canvas pupil;
    pupil.raster.Circle(px, py, 3, 0xFF0000, 0xFF0000);
    for (std::int32_t y = 0; y < 20; ++y) {
      for (std::int32_t x = 0; x < 20; ++x) {
        if (pupil.raster.Get(x, y) == 0) continue;
        ASSERT_NE(white.raster.Get(x, y), 0u) << px << "," << py;
      }
    }
  }
}

TEST(RasterCircle, IsClippedToTheRaster) {
  Canvas canvas;
  // Unclipped, the box would run from 13 to 26 and from -6 to 7.
  const host::PixelBox box = canvas.raster.Circle(19, 0, 6, 0x0000FF, 0x0000FF);
  EXPECT_EQ(box.left, 13);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(box.bottom, 7);
  EXPECT_TRUE(canvas.raster.Circle(-50, -50, 6, 0, 0).Empty());
  EXPECT_EQ(canvas.raster.Get(20, 0), 0xFFFFFFFFu);
}

TEST(RasterCircle, ColoursAreStoredAsTheDisplayHoldsThem) {
  Canvas canvas;
  canvas.raster.Set(1, 1, 0x00FFF8F8);  // red 248, green 248, blue 255
  // Row 1, column 1 of a raster 20 wide is index 21. Red and blue change places on the way in, and
  // Get changes them back.
  EXPECT_EQ(canvas.pixels[21], 0x00F8F8FFu);
  EXPECT_EQ(canvas.raster.Get(1, 1), 0x00FFF8F8u);
}

}  // namespace

namespace {

// A picture larger or smaller than the window lands at its top-left corner,
// cut to the window; the rest keeps what it held.
TEST(RasterPaste, PutsThePictureAtTheTopLeftCutToTheRaster) {
  struct Case {
    std::int32_t pictureWidth, pictureHeight;
  };
  // Smaller both ways, larger both ways, wider but shorter, and empty, which must change nothing.
  for (const Case c : {Case{3, 2}, Case{6, 5}, Case{5, 1}, Case{0, 0}}) {
    std::vector<std::uint32_t> target(4 * 3, 0x11);
    std::vector<std::uint32_t> source(static_cast<std::size_t>(c.pictureWidth * c.pictureHeight));
    for (std::size_t i = 0; i < source.size(); ++i)
      source[i] = 0x100 + static_cast<std::uint32_t>(i);
    host::Raster(target.data(), 4, 3)
        .Paste(host::Raster(source.data(), c.pictureWidth, c.pictureHeight));
    for (std::int32_t y = 0; y < 3; ++y) {
      for (std::int32_t x = 0; x < 4; ++x) {
        // The picture's rows are as long as its own width, not the target's: in the 6 x 5 case
        // (1,1) comes from source[7], which holds 0x107. Source values start at 0x100, so none can
        // pass for the old 0x11.
        const std::uint32_t want = x < c.pictureWidth && y < c.pictureHeight
                                       ? source[static_cast<std::size_t>(y * c.pictureWidth + x)]
                                       : 0x11;
        EXPECT_EQ(target[static_cast<std::size_t>(y * 4 + x)], want)
            << c.pictureWidth << "x" << c.pictureHeight << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
