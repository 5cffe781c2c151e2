// Drawing a circle on a small raster: whatever the centre and radius, no
// pixel outside the raster is touched, nor one outside the box returned.
// Input: width and height (one byte each), then centre x, centre y and
// radius as 4-byte floats, then the outline and fill colours; missing bytes
// are zero.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "failure.h"
#include "fuzz_support.h"
#include "raster.h"

namespace {

constexpr std::size_t kGuard = 64;                  // pixels on each side of the raster
constexpr std::uint32_t kGuardPixel = 0xA5A5A5A5u;  // no colour can draw it: the top byte is set
constexpr std::uint32_t kBackground = 0xFF123456u;

template <class T>
T Take(const std::uint8_t*& data, std::size_t& size) {
  std::uint8_t bytes[sizeof(T)] = {};
  const std::size_t n = std::min(size, sizeof(T));
  std::memcpy(bytes, data, n);
  data += n;
  size -= n;
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::int32_t width = Take<std::uint8_t>(data, size) % 24;
  const std::int32_t height = Take<std::uint8_t>(data, size) % 24;
  const float cx = Take<float>(data, size);
  const float cy = Take<float>(data, size);
  const float radius = Take<float>(data, size);
  const std::uint32_t outline = Take<std::uint32_t>(data, size);
  const std::uint32_t fill = Take<std::uint32_t>(data, size);

  const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::uint32_t> memory(kGuard + area + kGuard, kGuardPixel);
  std::fill_n(memory.begin() + kGuard, area, kBackground);
  host::Raster raster(memory.data() + kGuard, width, height);

  host::PixelBox box;
  try {
    box = raster.Circle(cx, cy, radius, outline, fill);
  } catch (const language::Failure&) {
    box = {};  // a centre or radius no pixel can be: nothing drawn
  }

  for (std::size_t i = 0; i < kGuard; ++i) {
    fuzz::Require(memory[i] == kGuardPixel, "a pixel before the raster was written");
    fuzz::Require(memory[kGuard + area + i] == kGuardPixel, "a pixel after the raster was written");
  }
  if (!box.Empty()) {
    fuzz::Require(box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height,
                  "the box returned reaches outside the raster");
  }
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const bool inBox =
          !box.Empty() && x >= box.left && x < box.right && y >= box.top && y < box.bottom;
      const std::uint32_t pixel =
          memory[kGuard + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)];
      if (!inBox) fuzz::Require(pixel == kBackground, "a pixel outside the box returned changed");
      // Drawn pixels are DIB colours: the top byte stays clear.
      if (pixel != kBackground)
        fuzz::Require((pixel >> 24) == 0, "a drawn pixel has its top byte set");
    }
  }
  return 0;
}
