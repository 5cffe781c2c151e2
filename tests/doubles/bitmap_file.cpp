/*
 * Turns a 24-bit bitmap file into colour values for the tests, top row first. The file is read
 * whole, and its header and length are checked before any pixel is touched. Width and height are
 * set only after those checks, so a width of 0 tells the caller that nothing was decoded.
 */
#include "bitmap_file.h"

#include <fstream>
#include <iterator>

namespace testing_support {

namespace {

// Little-endian, built from the last byte down: AD 00 gives 173. The cast keeps bytes above 127
// from turning negative.
std::uint32_t Le(const std::string& d, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
  return v;
}

}  // namespace

Bitmap ReadBitmap(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Bitmap b;
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return b;
  const std::uint32_t offset = Le(d, 10, 4);
  const auto width = static_cast<std::int32_t>(Le(d, 18, 4));
  const auto height = static_cast<std::int32_t>(Le(d, 22, 4));
  b.bitsPerPixel = static_cast<int>(Le(d, 28, 2));
  b.compression = Le(d, 30, 4);
  b.bottomUp = height > 0;
  const int rows = height < 0 ? -height : height;
  // Padded to four bytes: 173 pixels take 520, not 519.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  if (b.bitsPerPixel != 24 || width <= 0 ||
      d.size() < offset + stride * static_cast<std::size_t>(rows))
    return b;
  b.width = width;
  b.height = rows;
  b.colours.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
  for (int y = 0; y < rows; ++y) {
    const std::size_t row =
        offset + stride * static_cast<std::size_t>(b.bottomUp ? rows - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      const std::size_t p = row + static_cast<std::size_t>(x) * 3;
      const std::uint32_t blue = static_cast<unsigned char>(d[p]);
      const std::uint32_t green = static_cast<unsigned char>(d[p + 1]);
      const std::uint32_t red = static_cast<unsigned char>(d[p + 2]);
      // The stored bytes 01 02 03 become 0x010203, blue highest.
      b.colours[static_cast<std::size_t>(y * width + x)] = (blue << 16) | (green << 8) | red;
    }
  }
  return b;
}

}  // namespace testing_support
