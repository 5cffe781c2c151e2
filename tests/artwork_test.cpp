// Checks the artwork the program ships: the face picture, whose non-black
// pixels become the window's shape, and the program icon.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef FACE_BMP_PATH
#define FACE_BMP_PATH "assets/face.bmp"
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives no bytes, so the size checks of the callers report it.
Bytes readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::uint32_t le16(const Bytes& b, std::size_t at) {
  return at + 2 <= b.size() ? static_cast<std::uint32_t>(b[at] | b[at + 1] << 8) : 0;
}

std::uint32_t le32(const Bytes& b, std::size_t at) {
  return at + 4 <= b.size() ? le16(b, at) | le16(b, at + 2) << 16 : 0;
}

// The icon sits beside the face picture unless the build says otherwise.
std::string iconPath() {
#ifdef EYES_ICO_PATH
  return EYES_ICO_PATH;
#else
  // The slash is kept with the folder: "assets/face.bmp" leads to "assets/eyes.ico", and a bare
  // file name to "eyes.ico".
  const std::string face = FACE_BMP_PATH;
  const auto slash = face.find_last_of("/\\");
  return (slash == std::string::npos ? std::string() : face.substr(0, slash + 1)) + "eyes.ico";
#endif
}

// ---------------------------------------------------------------------------
// The face picture, decoded.

constexpr int kWidth = 173, kHeight = 250;

struct Rgb {
  int r, g, b;
};

// The offset of pixel (x, y), inside a picture `width` pixels wide, in its
// row-major pixels.
std::size_t pixelIndex(int x, int y, int width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(x);
}

struct Bitmap {
  std::string problem;  // empty when the file decoded
  std::uint32_t offset = 0, headerSize = 0, compression = 0;
  int width = 0, height = 0, planes = 0, bitsPerPixel = 0;
  std::vector<Rgb> pixels;  // top row first

  Rgb at(int x, int y) const { return pixels[pixelIndex(x, y, width)]; }
  // Face pixels are all but pure black; outside the picture counts as black.
  bool face(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= std::abs(height)) return false;
    const Rgb p = at(x, y);
    return p.r != 0 || p.g != 0 || p.b != 0;
  }
};

Bitmap decodeBmp(const Bytes& b) {
  Bitmap bmp;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
    bmp.problem = "not a bitmap file";
    return bmp;
  }
  bmp.offset = le32(b, 10);
  bmp.headerSize = le32(b, 14);
  bmp.width = static_cast<std::int32_t>(le32(b, 18));
  bmp.height = static_cast<std::int32_t>(le32(b, 22));
  bmp.planes = static_cast<int>(le16(b, 26));
  bmp.bitsPerPixel = static_cast<int>(le16(b, 28));
  bmp.compression = le32(b, 30);
  if (bmp.bitsPerPixel != 24 || bmp.compression != 0 || bmp.width <= 0 || bmp.height == 0) {
    bmp.problem = "not an uncompressed 24-bit bitmap";
    return bmp;
  }
  // Both checked positive above.
  const auto width = static_cast<std::size_t>(bmp.width);
  const auto rows = static_cast<std::size_t>(std::abs(bmp.height));
  const std::size_t stride = (width * 3 + 3) / 4 * 4;
  if (bmp.offset + stride * rows > b.size()) {
    bmp.problem = "pixel data cut short";
    return bmp;
  }
  for (std::size_t y = 0; y < rows; ++y) {
    const std::size_t stored = bmp.height > 0 ? rows - 1 - y : y;
    const std::size_t row = bmp.offset + stride * stored;
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t p = row + 3 * x;
      bmp.pixels.push_back({b[p + 2], b[p + 1], b[p]});
    }
  }
  return bmp;
}

// Decoded on first use and shared by the tests after that.
const Bitmap& facePicture() {
  static const Bitmap bmp = decodeBmp(readFile(FACE_BMP_PATH));
  return bmp;
}

// A macro, because a failed ASSERT leaves only the function it stands in. Here it must end the
// test itself, before pixels are read by the fixed width and height.
#define ASSERT_FACE_PICTURE_READ()                       \
  ASSERT_EQ(facePicture().problem, "") << FACE_BMP_PATH; \
  ASSERT_EQ(facePicture().width, kWidth);                \
  ASSERT_EQ(facePicture().height, kHeight)

// Number of 4-connected pieces of pixels for which `want` holds, and how
// many of them reach the edge of the picture.
struct Pieces {
  int count = 0, reachingBorder = 0;
};

template <typename Want>
Pieces countPieces(Want want) {
  std::vector<bool> seen(static_cast<std::size_t>(kWidth) * kHeight, false);
  Pieces result;
  for (int start = 0; start < kWidth * kHeight; ++start) {
    const int sx = start % kWidth, sy = start / kWidth;
    if (seen[pixelIndex(sx, sy, kWidth)] || !want(sx, sy)) continue;
    bool border = false;
    std::vector<std::array<int, 2>> stack{{sx, sy}};
    seen[pixelIndex(sx, sy, kWidth)] = true;
    while (!stack.empty()) {
      const auto [x, y] = stack.back();
      stack.pop_back();
      border = border || x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1;
      for (const auto [nx, ny] : {std::array{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
        if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
        if (!seen[pixelIndex(nx, ny, kWidth)] && want(nx, ny)) {
          seen[pixelIndex(nx, ny, kWidth)] = true;
          stack.push_back({nx, ny});
        }
      }
    }
    ++result.count;
    result.reachingBorder += border;
  }
  return result;
}

// ---------------------------------------------------------------------------

TEST(FacePicture, IsAnUncompressedBottomUp24BitBitmapOf173By250) {
  const Bytes file = readFile(FACE_BMP_PATH);
  const Bitmap& bmp = facePicture();
  ASSERT_EQ(bmp.problem, "") << FACE_BMP_PATH;
  EXPECT_EQ(bmp.headerSize, 40u);
  EXPECT_EQ(bmp.offset, 54u);
  EXPECT_EQ(bmp.width, 173);
  EXPECT_EQ(bmp.height, 250) << "positive height: rows stored bottom-up";
  EXPECT_EQ(bmp.planes, 1);
  EXPECT_EQ(bmp.bitsPerPixel, 24);
  EXPECT_EQ(bmp.compression, 0u);
  EXPECT_EQ(le32(file, 2), file.size());
  // The header's 54 bytes and 250 padded rows of 520 make 130054.
  EXPECT_EQ(file.size(), 54u + 520u * 250u);
}

TEST(FacePicture, FaceIsOnePieceWithNoHoles) {
  ASSERT_FACE_PICTURE_READ();
  const Bitmap& bmp = facePicture();
  EXPECT_EQ(countPieces([&](int x, int y) { return bmp.face(x, y); }).count, 1);
  // A black piece that does not reach the border is a hole. Black pixels that touch only at a
  // corner count as separate pieces, so a diagonal gap does not open a hole.
  const Pieces black = countPieces([&](int x, int y) { return !bmp.face(x, y); });
  EXPECT_EQ(black.reachingBorder, black.count) << "black enclosed by the face";
}

TEST(FacePicture, NearBlackRimIsKeptOnTheOutline) {
  ASSERT_FACE_PICTURE_READ();
  const Bitmap& bmp = facePicture();
  int nearBlack = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb p = bmp.at(x, y);
      // Keeps only greys from 1 to 8, which look black but must still belong to the face.
      if (p.r != p.g || p.g != p.b || p.r < 1 || p.r > 8) continue;
      ++nearBlack;
      EXPECT_TRUE(bmp.face(x, y));
      // At least one of the four neighbours must be outside the face. Beyond the picture face() is
      // false, so pixels at its edge pass too.
      EXPECT_TRUE(!bmp.face(x - 1, y) || !bmp.face(x + 1, y) || !bmp.face(x, y - 1) ||
                  !bmp.face(x, y + 1))
          << "near-black pixel (" << x << "," << y << ") is not on the outline";
    }
  // Without this count the test would also pass on a picture that had lost its rim.
  EXPECT_EQ(nearBlack, 117);
}

TEST(FacePicture, EyesHaveRoomInsideTheFace) {
  ASSERT_FACE_PICTURE_READ();
  const Bitmap& bmp = facePicture();
  struct Eye {
    const char* name;
    int x, y;
  };
  // Tests a disc of radius 7 around each centre: offset (5, 4) gives 41 and is inside, (5, 5)
  // gives 50 and is not.
  for (const Eye eye : {Eye{"left", 59, 133}, Eye{"right", 116, 132}})
    for (int dy = -7; dy <= 7; ++dy)
      for (int dx = -7; dx <= 7; ++dx)
        if (dx * dx + dy * dy <= 49) {
          EXPECT_TRUE(bmp.face(eye.x + dx, eye.y + dy))
              << eye.name << " eye, pixel (" << eye.x + dx << "," << eye.y + dy << ")";
        }
}

// ---------------------------------------------------------------------------

TEST(ProgramIcon, IsA32By32SixteenColourIconWithATransparencyMask) {
  const Bytes ico = readFile(iconPath());
  ASSERT_GE(ico.size(), 22u) << iconPath();
  EXPECT_EQ(le16(ico, 0), 0u);
  EXPECT_EQ(le16(ico, 2), 1u) << "an icon, not a cursor";
  ASSERT_EQ(le16(ico, 4), 1u) << "one image";
  EXPECT_EQ(ico[6], 32);
  EXPECT_EQ(ico[7], 32);
  const std::size_t at = le32(ico, 18);

  EXPECT_EQ(le32(ico, at), 40u);
  EXPECT_EQ(le32(ico, at + 4), 32u);
  EXPECT_EQ(le32(ico, at + 8), 64u) << "colour image and mask";
  ASSERT_EQ(le16(ico, at + 14), 4u);

  constexpr std::array<std::array<int, 3>, 16> standard{{
      {0, 0, 0},
      {128, 0, 0},
      {0, 128, 0},
      {128, 128, 0},
      {0, 0, 128},
      {128, 0, 128},
      {0, 128, 128},
      {192, 192, 192},
      {128, 128, 128},
      {255, 0, 0},
      {0, 255, 0},
      {255, 255, 0},
      {0, 0, 255},
      {255, 0, 255},
      {0, 255, 255},
      {255, 255, 255},
  }};
  const std::size_t palette = at + 40, colours = palette + 16 * 4, mask = colours + 16 * 32;
  ASSERT_GE(ico.size(), mask + 4 * 32) << "the transparency mask is missing";
  EXPECT_EQ(le32(ico, 14), mask + 4 * 32 - at) << "size of the image in the directory";
  for (std::size_t i = 0; i < 16; ++i) {
    const std::size_t p = palette + 4 * i;
    EXPECT_EQ((std::array<int, 3>{ico[p + 2], ico[p + 1], ico[p]}), standard[i])
        << "palette entry " << i;
  }

  int transparent = 0, white = 0, blue = 0;
  for (std::size_t y = 0; y < 32; ++y)
    for (std::size_t x = 0; x < 32; ++x) {
      const int index = ico[colours + 16 * y + x / 2] >> (x % 2 == 0 ? 4 : 0) & 0xf;
      const bool clear = ico[mask + 4 * y + x / 8] >> (7 - x % 8) & 1;
      transparent += clear;
      white += !clear && index == 15;
      blue += !clear && index == 12;
    }
  EXPECT_GT(transparent, 0);
  EXPECT_GT(white, 0);
  EXPECT_GT(blue, 0);
}

}  // namespace
