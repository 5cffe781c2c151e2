// The artwork built into the X11 program, and the readers that turn the
// Windows files it comes in into what X wants: the face picture into pixels
// for an image, the icon into the _NET_WM_ICON property's values.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace x11 {

// Pixels as host::Raster holds them: 0x00RRGGBB, top row first.
struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;
};

// Reads an uncompressed 24-bit Windows bitmap (an info header or a later,
// longer one; rows bottom-up or top-down). False, with the picture emptied,
// for any other file, a damaged one or one of more than 16,384 pixels a side.
bool DecodeBitmap(std::span<const std::uint8_t> file, Picture& picture);

// Reads the 32 x 32 image of a Windows icon file, or its largest when it has
// none of that size, as _NET_WM_ICON wants it: width, height, then ARGB
// pixels (0xAARRGGBB) top row first. Images of 1, 4, 8, 24 and 32 bits a
// pixel; transparent where the mask is set, except that a 32-bit image with
// any alpha uses its alpha. Images it cannot read (PNG ones, say) are passed
// over; false, with the values emptied, when the directory is damaged or no
// image is left.
bool DecodeIcon(std::span<const std::uint8_t> file, std::vector<unsigned long>& icon);

// The bytes of the face picture or the program icon, by the resource number
// the Windows program knows them by; empty for any other number.
std::span<const std::uint8_t> BuiltInArtwork(int resource);

// Gives back the resident pages of built-in artwork once it has been read:
// they are the program file's own and come back from it if read again.
void ReleaseArtwork(std::span<const std::uint8_t> bytes);

}  // namespace x11
