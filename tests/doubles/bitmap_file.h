// Reads a 24-bit Windows bitmap, such as the face picture, for fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct Bitmap {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  bool bottomUp = false;
  std::uint32_t compression = 0;
  std::vector<std::uint32_t> colours;  // colour values 0x00BBGGRR, top row first
  std::uint32_t At(int x, int y) const { return colours[static_cast<std::size_t>(y * width + x)]; }
};

// An empty bitmap (width 0) where the file is missing or not 24-bit.
Bitmap ReadBitmap(const std::string& path);

}  // namespace testing_support
