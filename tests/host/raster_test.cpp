/*
 * Draws filled circles into a raster of 20 by 20 pixels and checks which pixels they cover, the
 * box that comes back, the clipping at the edges and the stored form of a colour. Each test starts
 * from a fresh black Canvas, whose raster writes straight into its pixel vector. The results are
 * therefore visible both through the raster and in the raw memory.
 */
#include "host/raster.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Canvas {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(20 * 20, 0);
  // Keep this after pixels: members are initialised in the order they are declared, and the raster
  // needs the vector's memory.
  host::Raster raster{pixels.data(), 20, 20};
  // The circle's pixels as rows of '.', 'o' (outline) and '#' (fill).
  std::vector<std::string> Rows(std::int32_t top, std::int32_t bottom, std::int32_t left,
                                std::int32_t right) const {
    std::vector<std::string> rows;
    for (std::int32_t y = top; y < bottom; ++y) {
      std::string row;
      for (std::int32_t x = left; x < right; ++x) {
        const std::uint32_t c = raster.Get(x, y);
        // Colours are 0x00BBGGRR here, so the outline is pure red and the fill pure blue.
        row += c == 0x0000FF ? 'o' : c == 0xFF0000 ? '#' : '.';
      }
      rows.push_back(row);
    }
    return rows;
  }
};

TEST(RasterCircle, RadiusThreeCoversTheDiscWithinThreeAndAHalf) {
  Canvas canvas;
  // Right and bottom lie one past the last pixel: 10 - 3 = 7 and 10 + 3 + 1 = 14.
  const host::PixelBox box = canvas.raster.Circle(10, 10, 3, 0x0000FF, 0xFF0000);
  EXPECT_EQ(box.left, 7);
  EXPECT_EQ(box.top, 7);
  EXPECT_EQ(box.right, 14);
  EXPECT_EQ(box.bottom, 14);
  // The view starts at 6, leaving a blank margin. In the top row, 3 up and 1 across gives 10,
  // within 3.5 squared (12.25); 2 across gives 13 and is out.
  EXPECT_EQ(canvas.Rows(6, 15, 6, 15), (std::vector<std::string>{
                                           ".........",
                                           "...ooo...",
                                           "..o###o..",
                                           ".o#####o.",
                                           ".o#####o.",
                                           ".o#####o.",
                                           "..o###o..",
                                           "...ooo...",
                                           ".........",
                                       }));
}

TEST(RasterCircle, AFractionalCentreGoesToTheNearestPixelAHalfUpwards) {
  struct Case {
    float cx, cy;
    std::int32_t left, top;
  };
  // 10.5 goes to 11, so the top is 8, while 9.49 goes to 9 and gives 6. In the last case the left
  // edge would be negative and is clipped to 0.
  for (const Case& c : {Case{10.4f, 10.5f, 7, 8}, Case{9.5f, 9.49f, 7, 6},
                        Case{-0.5f, 3.0f, 0, 0}}) {
    Canvas canvas;
    const host::PixelBox box = canvas.raster.Circle(c.cx, c.cy, 3, 0x0000FF, 0xFF0000);
    EXPECT_EQ(box.left, c.left) << c.cx;
    EXPECT_EQ(box.top, c.top) << c.cy;
  }
}

TEST(RasterCircle, IsClippedToTheRaster) {
  Canvas canvas;
  // Unclipped, this box would run from 13 to 26 across and from -6 to 7 down.
  const host::PixelBox box = canvas.raster.Circle(19, 0, 6, 0x0000FF, 0x0000FF);
  EXPECT_EQ(box.left, 13);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(box.bottom, 7);
  EXPECT_TRUE(canvas.raster.Circle(-50, -50, 6, 0, 0).Empty());
  // Column 20 is one past the last; reading there gives a value no 0x00BBGGRR colour can have.
  EXPECT_EQ(canvas.raster.Get(20, 0), 0xFFFFFFFFu);
}

TEST(RasterCircle, ColoursAreStoredAsTheDisplayHoldsThem) {
  Canvas canvas;
  canvas.raster.Set(1, 1, 0x00FFF8F8);  // red 248, green 248, blue 255
  // Index 21 is row 1, column 1 of a row of 20. Red and blue swap places in memory, and Get swaps
  // them back.
  EXPECT_EQ(canvas.pixels[21], 0x00F8F8FFu);
  EXPECT_EQ(canvas.raster.Get(1, 1), 0x00FFF8F8u);
}

}  // namespace
