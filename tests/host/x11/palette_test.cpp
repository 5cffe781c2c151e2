// The face on a display of colour-map cells: a palette for the picture and
// the nearest cell for every colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "resource_ids.h"
#include "x11_artwork.h"
#include "x11_palette.h"

namespace {

// Checks how a picture's colours are cut down to a small palette, and how colours are then matched
// to the cells of a colour map. The built-in face is decoded and handed to ChoosePalette, and each
// of its pixels is measured against the closest palette entry with the helpers here. Small made-up
// pictures cover the exact results, the empty picture and the tightest limit. NearestCells is
// tested with cells of its own and does not depend on the palette tests.
int Difference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  // Shifts 0, 8 and 16 visit the three colour bytes and skip the top one. 0x102030 against
  // 0x132830 differs by 0, 8 and 3, so the result is 8.
  for (int shift = 0; shift <= 16; shift += 8) {
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                   static_cast<int>((b >> shift) & 0xFF)));
  }
  return most;
}

// Searches the whole palette by the sum of squared channel differences; the first entry wins a
// tie. The palette must not be empty, as the result of min_element is dereferenced.
std::uint32_t Nearest(const std::vector<std::uint32_t>& palette, std::uint32_t colour) {
  return *std::min_element(palette.begin(), palette.end(), [&](std::uint32_t a, std::uint32_t b) {
    const auto square = [&](std::uint32_t p) {
      int sum = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int d =
            static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF);
        sum += d * d;
      }
      return sum;
    };
    return square(a) < square(b);
  });
}

TEST(ChoosePalette, TheFacesGradientsFitInto64ColoursWithBlackAndWhite) {
  x11::Picture picture;
  // Stops the test on failure, since the average below divides by the number of pixels.
  ASSERT_TRUE(x11::DecodeBitmap(x11::BuiltInArtwork(IDB_FACE), picture));
  const std::vector<std::uint32_t> palette =
      x11::ChoosePalette(picture.pixels.data(), picture.pixels.size(), 64);
  // A box of the picture's own black or white adds nothing.
  EXPECT_LE(palette.size(), 64u);
  EXPECT_GE(palette.size(), 62u);
  EXPECT_NE(std::find(palette.begin(), palette.end(), 0x000000u), palette.end());
  EXPECT_NE(std::find(palette.begin(), palette.end(), 0xFFFFFFu), palette.end());
  int worst = 0;
  long total = 0;
  for (const std::uint32_t p : picture.pixels) {
    const int d = Difference(p & 0xFFFFFF, Nearest(palette, p & 0xFFFFFF));
    worst = std::max(worst, d);
    total += d;
  }
  EXPECT_LE(worst, 40);
  // The average runs over pixels, not over distinct colours, so a colour that fills much of the
  // face weighs more than a rare one.
  EXPECT_LE(static_cast<double>(total) / static_cast<double>(picture.pixels.size()), 4.0);
}

TEST(ChoosePalette, APictureOfFewColoursKeepsThemAll) {
  // The repeated colour counts once and the top byte of 0xFF405060 is dropped, which leaves four
  // colours. White is added, and black is there already, so five come out.
  const std::vector<std::uint32_t> pixels = {0x102030, 0x102030, 0xFF000000 | 0x405060, 0xC08040,
                                             0x000000};
  std::vector<std::uint32_t> palette = x11::ChoosePalette(pixels.data(), pixels.size(), 16);
  // The palette's order is not part of what is promised here, so it is sorted before comparing.
  std::sort(palette.begin(), palette.end());
  EXPECT_EQ(palette,
            (std::vector<std::uint32_t>{0x000000, 0x102030, 0x405060, 0xC08040, 0xFFFFFF}));
  EXPECT_EQ(x11::ChoosePalette(nullptr, 0, 16), (std::vector<std::uint32_t>{0x000000, 0xFFFFFF}));
  EXPECT_EQ(x11::ChoosePalette(pixels.data(), pixels.size(), 2).size(), 2u);
}

TEST(NearestCells, ThePicturesColoursAndAnyOtherGoToTheNearestCell) {
  const std::vector<std::uint32_t> picture = {0x101010, 0xF0E0D0, 0x804020};
  // Each cell pairs a pixel value with its colour. The values 7, 9 and 3 are neither in order nor
  // without gaps, so an index returned in place of the value would show.
  const x11::NearestCells cells({{7, 0x000000}, {9, 0xFFFFFF}, {3, 0x884422}}, picture.data(),
                                picture.size());
  EXPECT_FALSE(cells.Empty());
  EXPECT_EQ(cells.Pixel(0x101010), 7u);
  EXPECT_EQ(cells.Pixel(0xF0E0D0), 9u);
  EXPECT_EQ(cells.Pixel(0x804020), 3u);
  EXPECT_EQ(cells.Pixel(0xFFF8F8), 9u);    // not the picture's: searched for
  EXPECT_EQ(cells.Pixel(0xFF804020), 3u);  // the top byte is no colour
  EXPECT_TRUE(x11::NearestCells().Empty());
}

}  // namespace
