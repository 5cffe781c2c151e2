#include "x11_artwork.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>

#include "resource_ids.h"

// The asset files' bytes, in sources that cmake/embed_file.cmake writes.
namespace x11::embedded {
extern const std::uint8_t kFacePicture[];
extern const std::size_t kFacePictureSize;
extern const std::uint8_t kProgramIcon[];
extern const std::size_t kProgramIconSize;
}  // namespace x11::embedded

namespace x11 {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::size_t kIconDirectorySize = 6;
constexpr std::size_t kIconEntrySize = 16;

// With the sides capped, no row length or image size can overflow, even in
// a 32-bit size_t; where pixels start comes from the file, so every offset
// is checked against its length by Fits().
constexpr std::size_t kMaxBitmapSide = 16384;
constexpr std::size_t kMaxIconSide = 256;
static_assert(kMaxBitmapSide * 4 * kMaxBitmapSide <= 0xFFFFFFFFu);

// Whether `length` bytes from `at` lie within the file.
bool Fits(Bytes file, std::size_t at, std::size_t length) {
  return at <= file.size() && length <= file.size() - at;
}

// Little-endian fields; the caller has checked that they lie in the file.
std::uint32_t U16(Bytes file, std::size_t at) {
  return static_cast<std::uint32_t>(file[at]) | static_cast<std::uint32_t>(file[at + 1]) << 8;
}
std::uint32_t U32(Bytes file, std::size_t at) { return U16(file, at) | U16(file, at + 2) << 16; }
std::int32_t S32(Bytes file, std::size_t at) { return static_cast<std::int32_t>(U32(file, at)); }

std::uint32_t Rgb(const std::uint8_t* blueGreenRed) {
  return static_cast<std::uint32_t>(blueGreenRed[0]) |
         static_cast<std::uint32_t>(blueGreenRed[1]) << 8 |
         static_cast<std::uint32_t>(blueGreenRed[2]) << 16;
}

// Bytes of a row of pixels: rows are padded to whole 32-bit words.
std::size_t Stride(std::size_t width, std::size_t bits) { return (width * bits + 31) / 32 * 4; }

// BITMAPINFOHEADER; later versions only add fields after it.
struct InfoHeader {
  std::uint32_t size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t planes = 0;
  std::uint32_t bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
};

bool ReadInfoHeader(Bytes file, std::size_t at, InfoHeader& header) {
  if (!Fits(file, at, 4)) return false;
  header.size = U32(file, at);
  if (header.size < kInfoHeaderSize || !Fits(file, at, header.size)) return false;
  header.width = S32(file, at + 4);
  header.height = S32(file, at + 8);
  header.planes = U16(file, at + 12);
  header.bits = U16(file, at + 14);
  header.compression = U32(file, at + 16);
  header.coloursUsed = U32(file, at + 32);
  return true;
}

// A side of 1 to `most` pixels, as a size.
bool Side(std::int64_t value, std::size_t most, std::size_t& side) {
  if (value < 1 || static_cast<std::uint64_t>(value) > most) return false;
  side = static_cast<std::size_t>(value);
  return true;
}

// An image of an icon file that DecodeIcon can read, with where its parts
// lie in the image's bytes (all checked to fit).
struct IconImage {
  Bytes bytes;
  std::size_t width = 0;
  std::size_t height = 0;
  std::size_t bits = 0;
  std::size_t colours = 0;  // palette entries
  std::size_t paletteAt = 0;
  std::size_t pixelsAt = 0;
  std::size_t maskAt = 0;
};

bool ReadIconImage(Bytes bytes, IconImage& image) {
  InfoHeader header;
  if (!ReadInfoHeader(bytes, 0, header)) return false;
  if (header.planes != 1 || header.compression != kUncompressed) return false;
  const std::uint32_t bits = header.bits;
  const bool indexed = bits == 1 || bits == 4 || bits == 8;
  if (!indexed && bits != 24 && bits != 32) return false;
  // The height covers the colour image and the mask below it.
  if (header.height % 2 != 0 || !Side(header.width, kMaxIconSide, image.width) ||
      !Side(header.height / 2, kMaxIconSide, image.height))
    return false;
  // Images without a palette may list colours all the same, before the pixels.
  const std::size_t most = indexed ? std::size_t{1} << bits : 256;
  image.colours = header.coloursUsed == 0 && indexed ? most : header.coloursUsed;
  if (image.colours > most) return false;

  image.bytes = bytes;
  image.bits = bits;
  // The header lies in the bytes and what follows it is at most 1 KiB of
  // palette and 264 KiB of pixels and mask, so these sums cannot wrap.
  image.paletteAt = header.size;
  image.pixelsAt = image.paletteAt + 4 * image.colours;
  image.maskAt = image.pixelsAt + Stride(image.width, bits) * image.height;
  return Fits(bytes, image.maskAt, Stride(image.width, 1) * image.height);
}

// The 32 x 32 image first, then the largest, then the one of most colours.
auto Preference(const IconImage& image) {
  return std::tuple(image.width == 32 && image.height == 32, image.width * image.height,
                    image.bits);
}

}  // namespace

bool DecodeBitmap(std::span<const std::uint8_t> file, Picture& picture) {
  picture = {};
  if (!Fits(file, 0, kFileHeaderSize) || file[0] != 'B' || file[1] != 'M') return false;
  InfoHeader header;
  if (!ReadInfoHeader(file, kFileHeaderSize, header)) return false;
  if (header.planes != 1 || header.bits != 24 || header.compression != kUncompressed) return false;
  // A negative height: the rows are stored top row first.
  const bool bottomUp = header.height > 0;
  const std::int64_t rows = header.height;
  std::size_t width = 0;
  std::size_t height = 0;
  if (!Side(header.width, kMaxBitmapSide, width) ||
      !Side(bottomUp ? rows : -rows, kMaxBitmapSide, height))
    return false;
  const std::size_t pixelsAt = U32(file, 10);
  const std::size_t stride = Stride(width, 24);
  if (pixelsAt < kFileHeaderSize + header.size || !Fits(file, pixelsAt, stride * height))
    return false;

  Picture decoded;
  decoded.width = static_cast<std::int32_t>(width);
  decoded.height = static_cast<std::int32_t>(height);
  decoded.pixels.resize(width * height);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = file.data() + pixelsAt + stride * (bottomUp ? height - 1 - y : y);
    for (std::size_t x = 0; x < width; ++x) decoded.pixels[y * width + x] = Rgb(row + 3 * x);
  }
  picture = std::move(decoded);
  return true;
}

bool DecodeIcon(std::span<const std::uint8_t> file, std::vector<unsigned long>& icon) {
  icon.clear();
  constexpr std::uint32_t kIconType = 1;
  if (!Fits(file, 0, kIconDirectorySize) || U16(file, 0) != 0 || U16(file, 2) != kIconType)
    return false;
  const std::size_t count = U16(file, 4);
  if (!Fits(file, kIconDirectorySize, kIconEntrySize * count)) return false;

  std::optional<IconImage> chosen;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = kIconDirectorySize + kIconEntrySize * i;
    const std::size_t size = U32(file, entry + 8);
    const std::size_t at = U32(file, entry + 12);
    IconImage image;
    if (!Fits(file, at, size) || !ReadIconImage(file.subspan(at, size), image)) continue;
    if (!chosen || Preference(image) > Preference(*chosen)) chosen = image;
  }
  if (!chosen) return false;

  const IconImage& image = *chosen;
  const std::uint8_t* bytes = image.bytes.data();
  std::array<std::uint32_t, 256> palette{};  // black past the file's entries
  for (std::size_t i = 0; i < image.colours && image.bits <= 8; ++i)
    palette[i] = Rgb(bytes + image.paletteAt + 4 * i);
  const std::size_t stride = Stride(image.width, image.bits);
  const std::size_t maskStride = Stride(image.width, 1);
  // A 32-bit image whose alpha is all zero was made for the mask alone.
  bool ownAlpha = false;
  if (image.bits == 32) {
    for (std::size_t at = image.pixelsAt + 3; at < image.maskAt && !ownAlpha; at += 4)
      ownAlpha = bytes[at] != 0;
  }

  icon.reserve(2 + image.width * image.height);
  icon.push_back(image.width);
  icon.push_back(image.height);
  for (std::size_t y = 0; y < image.height; ++y) {
    const std::size_t stored = image.height - 1 - y;  // icon images are bottom-up
    const std::uint8_t* row = bytes + image.pixelsAt + stride * stored;
    const std::uint8_t* mask = bytes + image.maskAt + maskStride * stored;
    for (std::size_t x = 0; x < image.width; ++x) {
      std::uint32_t rgb = 0;
      std::uint32_t alpha = (mask[x / 8] >> (7 - x % 8) & 1) != 0 ? 0 : 0xFF;
      if (image.bits <= 8) {
        const std::size_t bit = x * image.bits;
        const unsigned index = static_cast<unsigned>(row[bit / 8] >> (8 - image.bits - bit % 8)) &
                               ((1u << image.bits) - 1);
        rgb = palette[index];
      } else {
        const std::uint8_t* pixel = row + image.bits / 8 * x;
        rgb = Rgb(pixel);
        if (ownAlpha) alpha = pixel[3];
      }
      icon.push_back(static_cast<unsigned long>(alpha << 24 | rgb));
    }
  }
  return true;
}

std::span<const std::uint8_t> BuiltInArtwork(int resource) {
  if (resource == IDB_FACE) return {embedded::kFacePicture, embedded::kFacePictureSize};
  if (resource == IDI_PROGRAM) return {embedded::kProgramIcon, embedded::kProgramIconSize};
  return {};
}

void ReleaseArtwork(std::span<const std::uint8_t> bytes) {
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pageSize <= 0 || bytes.empty()) return;
  // Only pages that hold nothing else: the file's bytes were never written.
  const auto page = static_cast<std::uintptr_t>(pageSize);
  const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t start = (first + page - 1) / page * page;
  const std::uintptr_t end = (first + bytes.size()) / page * page;
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}  // namespace x11
