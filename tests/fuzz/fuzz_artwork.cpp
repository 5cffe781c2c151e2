// The readers of the built-in artwork, on any bytes as a bitmap and as an
// icon: each refuses the file and leaves nothing behind, or gives as many
// pixels as its sides say, within the sizes it allows.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "x11_artwork.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);

  x11::Picture picture;
  if (x11::DecodeBitmap(file, picture)) {
    fuzz::Require(picture.width > 0 && picture.width <= 16384 && picture.height > 0 &&
                      picture.height <= 16384,
                  "a picture of sides out of range");
    fuzz::Require(picture.pixels.size() == static_cast<std::size_t>(picture.width) *
                                               static_cast<std::size_t>(picture.height),
                  "a picture whose pixels do not match its sides");
    for (const std::uint32_t pixel : picture.pixels)
      fuzz::Require(pixel >> 24 == 0, "a pixel with its top byte set");
  } else {
    fuzz::Require(picture.width == 0 && picture.height == 0 && picture.pixels.empty(),
                  "a refused bitmap left a picture behind");
  }

  std::vector<unsigned long> icon;
  if (x11::DecodeIcon(file, icon)) {
    fuzz::Require(
        icon.size() >= 2 && icon[0] >= 1 && icon[0] <= 256 && icon[1] >= 1 && icon[1] <= 256,
        "an icon of sides out of range");
    fuzz::Require(icon.size() == 2 + icon[0] * icon[1],
                  "an icon whose pixels do not match its sides");
    for (const unsigned long value : icon)
      fuzz::Require(value <= 0xFFFFFFFFu, "an icon value beyond 32 bits");
  } else {
    fuzz::Require(icon.empty(), "a refused icon left values behind");
  }
  return 0;
}
