/*
 * Checks the X11 host's decoding of bitmaps and icons, and the artwork built into the program.
 * Small helpers write little-endian fields into byte vectors, and the builders above each group of
 * tests use them to make whole files in memory. The tests decode those files and compare every
 * pixel, or spoil one thing in a good file and expect a refusal that leaves the output empty. The
 * built-in artwork is decoded too, and compared byte for byte with the asset files, whose paths
 * come in as macros.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bitmap_file.h"
#include "raster.h"
#include "resource_ids.h"
#include "x11_artwork.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Values = std::vector<unsigned long>;

// A file that can't be opened gives no bytes rather than an error, so a caller has to check the
// size or the content.
Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A copy in memory of exactly its size, so that AddressSanitizer sees a
// read past its end: a vector cut short keeps its memory.
Bytes Exactly(const Bytes& bytes) { return Bytes(bytes.begin(), bytes.end()); }

// Low byte first, as bitmap and icon files store their numbers. Bits above the low 16 are dropped
// by the casts.
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Overwrites a field in place and never grows the vector, so both bytes must already exist.
void Set16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}
// Pads a row to a multiple of 4 bytes, counted from where the row starts and not from the start of
// the file: pixels usually begin at byte 54, which is no multiple of 4. A row of 9 bytes gets 3
// more.
void PutPadding(Bytes& out, std::size_t from) {
  while ((out.size() - from) % 4 != 0) out.push_back(0);
}

// An info header of `size` bytes, zero after the first 40.
void PutInfoHeader(Bytes& out, std::uint32_t size, std::int32_t width, std::int32_t height,
                   std::uint32_t bits, std::uint32_t coloursUsed) {
  const std::size_t start = out.size();
  Put32(out, size);
  // Negative sides go out as two's complement; a negative height is how a bitmap says that its top
  // row comes first.
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);  // planes
  Put16(out, bits);
  Put32(out, 0);  // uncompressed
  Put32(out, 0);  // image size, which may be left 0
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, coloursUsed);
  Put32(out, 0);
  // Lengthens the header to the size it claims. A size under 40 would cut off fields just written,
  // so callers pass 40 or more.
  out.resize(start + size, 0);
}

// ---------------------------------------------------------------------------
// Bitmaps

// Where the fields that matter lie in a bitmap file.
constexpr std::size_t kPixelsAt = 10, kHeaderSize = 14, kWidth = 18, kHeight = 22, kPlanes = 26,
                      kBits = 28, kCompression = 30;

// The variations a valid file may have; the defaults give the plainest one, with a 40-byte header,
// bottom row first and no gap.
struct BitmapLayout {
  std::uint32_t headerSize = 40;
  bool topDown = false;
  std::size_t gap = 0;  // bytes between the header and the pixels
};

// A 24-bit bitmap of pixels 0x00RRGGBB, given top row first.
Bytes MakeBitmap(const std::vector<std::vector<std::uint32_t>>& rows, BitmapLayout layout = {}) {
  // The first row sets the width, so there must be at least one row and all must be equally long.
  const auto width = static_cast<std::int32_t>(rows[0].size());
  const auto height = static_cast<std::int32_t>(rows.size());
  Bytes out{'B', 'M'};
  Put32(out, 0);  // file size, filled in below
  Put32(out, 0);
  // The offset of the pixels counts the 14 bytes of the file header, the info header and the gap:
  // 54 by default, 144 for a header of 124 with a gap of 6.
  Put32(out, static_cast<std::uint32_t>(14 + layout.headerSize + layout.gap));
  PutInfoHeader(out, layout.headerSize, width, layout.topDown ? -height : height, 24, 0);
  // The gap is filled with a value other than 0, so a decoder that ignored the pixel offset would
  // return visibly wrong colours.
  out.resize(out.size() + layout.gap, 0xEE);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t start = out.size();
    // Bottom-up files start with the last row given: with two rows, i = 0 takes row 1.
    for (const std::uint32_t pixel : rows[layout.topDown ? i : rows.size() - 1 - i]) {
      // Blue, green, red: 0x112233 is written as 33 22 11.
      out.push_back(static_cast<std::uint8_t>(pixel));
      out.push_back(static_cast<std::uint8_t>(pixel >> 8));
      out.push_back(static_cast<std::uint8_t>(pixel >> 16));
    }
    PutPadding(out, start);
  }
  // The size is known only now that the padding is in; it lies at byte 2, just after "BM".
  Set32(out, 2, static_cast<std::uint32_t>(out.size()));
  return out;
}

// Three pixels a row, so each row carries three bytes of padding.
const std::vector<std::vector<std::uint32_t>> kSmallPicture{{0x112233, 0x445566, 0x778899},
                                                            {0xAABBCC, 0xDDEEFF, 0x010203}};

TEST(DecodeBitmap, TheBuiltInFaceGivesEveryPixelOfTheFile) {
  // The expected pixels come from the test support's own reading of the same file. The sizes are
  // asserted first because the loop below indexes by them.
  const testing_support::Bitmap file = testing_support::ReadBitmap(FACE_BMP_PATH);
  ASSERT_EQ(file.width, 173) << FACE_BMP_PATH;
  ASSERT_EQ(file.height, 250);

  x11::Picture picture;
  ASSERT_TRUE(x11::DecodeBitmap(x11::BuiltInArtwork(IDB_FACE), picture));
  ASSERT_EQ(picture.width, 173);
  ASSERT_EQ(picture.height, 250);
  ASSERT_EQ(picture.pixels.size(), 173u * 250u);
  // Rows are stored without padding, so pixel (x, y) is at y * 173 + x. The two readers keep red
  // and blue in opposite places, hence the swap.
  for (int y = 0; y < file.height; ++y)
    for (int x = 0; x < file.width; ++x)
      ASSERT_EQ(picture.pixels[static_cast<std::size_t>(y * 173 + x)],
                host::SwapRedBlue(file.At(x, y)))
          << "pixel (" << x << "," << y << ")";
}

TEST(DecodeBitmap, ReadsEitherRowOrderLongerHeadersAndAGapBeforeThePixels) {
  // The same six pixels, top row first, whatever the order in the file.
  const std::vector<std::uint32_t> expected{0x112233, 0x445566, 0x778899,
                                            0xAABBCC, 0xDDEEFF, 0x010203};
  // All 16 combinations run, since an error in the pixel offset may show up only when a longer
  // header and a gap come together.
  for (const std::uint32_t headerSize : {40u, 56u, 108u, 124u})
    for (const bool topDown : {false, true})
      for (const std::size_t gap : {0u, 6u}) {
        SCOPED_TRACE(testing::Message() << "header " << headerSize << (topDown ? ", top-down" : "")
                                        << ", gap " << gap);
        x11::Picture picture;
        ASSERT_TRUE(
            x11::DecodeBitmap(MakeBitmap(kSmallPicture, {headerSize, topDown, gap}), picture));
        EXPECT_EQ(picture.width, 3);
        EXPECT_EQ(picture.height, 2);
        EXPECT_EQ(picture.pixels, expected);
      }
}

TEST(DecodeBitmap, RefusesDamagedAndUnsupportedFiles) {
  const Bytes good = MakeBitmap(kSmallPicture);
  // Each row is 9 bytes of colour and 3 of padding. The cuts and offsets in the cases below rely
  // on this total of 78 bytes.
  ASSERT_EQ(good.size(), 54u + 2 * 12);
  const std::size_t end = good.size();
  struct Case {
    const char* name;
    // Changes a good file in place; each case spoils one thing, so that the refusal can be put
    // down to it.
    std::function<void(Bytes&)> spoil;
  };
  // Several values aim at sums that wrap in 32 bits: a pixel offset of 0xFFFFFFF8 plus 24 bytes of
  // pixels comes to 16, which would seem to lie inside the file. The bitmap of 16,385 pixels is
  // complete, so nothing but the limit on the side can refuse it. Width 5 needs 16 bytes a row, 32
  // in all, where 24 are present.
  const std::vector<Case> cases{
      {"empty", [](Bytes& b) { b.clear(); }},
      {"cut in the file header", [](Bytes& b) { b.resize(13); }},
      {"cut in the info header's size", [](Bytes& b) { b.resize(16); }},
      {"cut in the info header", [](Bytes& b) { b.resize(30); }},
      {"cut before the pixels", [](Bytes& b) { b.resize(54); }},
      {"cut in the last row's padding", [](Bytes& b) { b.pop_back(); }},
      {"not BM", [](Bytes& b) { b[1] = 'A'; }},
      {"a core header (12 bytes)", [](Bytes& b) { Set32(b, kHeaderSize, 12); }},
      {"header longer than the file", [&](Bytes& b) { Set32(b, kHeaderSize, 0xFFFFFFF0u); }},
      {"8 bits a pixel", [](Bytes& b) { Set16(b, kBits, 8); }},
      {"32 bits a pixel", [](Bytes& b) { Set16(b, kBits, 32); }},
      {"no planes", [](Bytes& b) { Set16(b, kPlanes, 0); }},
      {"run-length compressed", [](Bytes& b) { Set32(b, kCompression, 1); }},
      {"bit fields", [](Bytes& b) { Set32(b, kCompression, 3); }},
      {"width 0", [](Bytes& b) { Set32(b, kWidth, 0); }},
      {"negative width", [](Bytes& b) { Set32(b, kWidth, static_cast<std::uint32_t>(-3)); }},
      {"height 0", [](Bytes& b) { Set32(b, kHeight, 0); }},
      {"most negative height", [](Bytes& b) { Set32(b, kHeight, 0x80000000u); }},
      {"huge width", [](Bytes& b) { Set32(b, kWidth, 0x7FFFFFFF); }},
      {"huge height", [](Bytes& b) { Set32(b, kHeight, 0x7FFFFFFF); }},
      {"sides whose product wraps",
       [](Bytes& b) {
         // The product is 2 to the 60th, which is 0 in 32 bits, so a size check done in 32 bits
         // would let it through.
         Set32(b, kWidth, 0x40000000);
         Set32(b, kHeight, 0x40000000);
       }},
      {"wider than 16,384",
       [](Bytes& b) { b = MakeBitmap({std::vector<std::uint32_t>(16385, 0x808080)}); }},
      {"too wide for its bytes", [](Bytes& b) { Set32(b, kWidth, 5); }},
      {"pixels past the end",
       [&](Bytes& b) { Set32(b, kPixelsAt, static_cast<std::uint32_t>(end)); }},
      {"pixel offset that wraps", [](Bytes& b) { Set32(b, kPixelsAt, 0xFFFFFFF8u); }},
      {"pixels inside the header", [](Bytes& b) { Set32(b, kPixelsAt, 30); }},
  };
  for (const Case& c : cases) {
    Bytes spoilt = good;
    c.spoil(spoilt);
    const Bytes file = Exactly(spoilt);
    // Starts with a picture already in it, to show that a refusal clears the output instead of
    // leaving the old content.
    x11::Picture picture{1, 1, {0}};
    EXPECT_FALSE(x11::DecodeBitmap(file, picture)) << c.name;
    EXPECT_EQ(picture.width, 0) << c.name;
    EXPECT_TRUE(picture.pixels.empty()) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Icons

// One image of an icon file, as written: palette entries 0x00RRGGBB for
// the indexed depths; values top row first, palette indices or 0xAARRGGBB.
struct IconImage {
  std::int32_t width;
  // The height of the picture itself; the header written for it holds twice as much.
  std::int32_t height;
  std::uint32_t bits;
  // Its length is written as the number of colours used, so it may be shorter than the depth
  // allows.
  std::vector<std::uint32_t> palette;
  // Needs width * height entries, and each index must fit in the depth, or it would spill into its
  // neighbour's bits.
  std::vector<std::uint32_t> values;
  // Empty means that no pixel is masked.
  std::string mask;  // top row first, 'x' for a masked pixel
};

// Writes header, palette, colour rows and mask rows, in that order. Both sets of rows go bottom
// row first, each row padded to 4 bytes.
Bytes EncodeIconImage(const IconImage& image) {
  Bytes out;
  // An icon's header counts the colour rows and the mask rows together, hence twice the height.
  PutInfoHeader(out, 40, image.width, 2 * image.height, image.bits,
                static_cast<std::uint32_t>(image.palette.size()));
  for (const std::uint32_t colour : image.palette) Put32(out, colour);
  const auto at = [&](std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(y * image.width + x);
  };
  for (std::int32_t y = image.height - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    // Free bits in the byte being filled. It starts anew with each row, as a row never shares a
    // byte with the one before.
    std::uint32_t bitsLeft = 8;
    for (std::int32_t x = 0; x < image.width; ++x) {
      const std::uint32_t v = image.values[at(x, y)];
      if (image.bits <= 8) {
        // The leftmost pixel takes the highest bits. At 4 bits, the indices 1, 2, 3 give 0x10,
        // then 0x12, then a new byte 0x30. At 8 bits the shift is 0 and each index fills its own
        // byte.
        if (bitsLeft == 8) out.push_back(0);
        bitsLeft -= image.bits;
        out.back() = static_cast<std::uint8_t>(out.back() | v << bitsLeft);
        if (bitsLeft == 0) bitsLeft = 8;
      } else {
        // Lowest byte first: blue, green, red, and at 32 bits the alpha last.
        for (std::uint32_t byte = 0; byte < image.bits / 8; ++byte)
          out.push_back(static_cast<std::uint8_t>(v >> (8 * byte)));
      }
    }
    PutPadding(out, start);
  }
  // The mask has one bit a pixel at every depth, with the leftmost pixel in the top bit. A row of
  // 9 takes two bytes and two of padding. It is written even if nothing is masked, since the
  // doubled height promises it.
  for (std::int32_t y = image.height - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    for (std::int32_t x = 0; x < image.width; ++x) {
      if (x % 8 == 0) out.push_back(0);
      if (!image.mask.empty() && image.mask[at(x, y)] == 'x')
        out.back() = static_cast<std::uint8_t>(out.back() | 0x80 >> (x % 8));
    }
    PutPadding(out, start);
  }
  return out;
}

// An icon file of images already encoded, directory entries sized from
// their headers.
Bytes MakeIcon(const std::vector<Bytes>& images) {
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(images.size()));
  // Image data starts after the 6-byte header and a 16-byte entry for each image: at 22 for one
  // image, at 38 for two.
  std::size_t at = 6 + 16 * images.size();
  for (const Bytes& image : images) {
    // An info header begins with its own size, 40. Anything else, such as a PNG image, gets the
    // sides 0 and the depth 32 in its entry.
    const bool bitmap = image.size() >= 40 && image[0] == 40;
    out.push_back(static_cast<std::uint8_t>(bitmap ? image[4] : 0));
    // Halved because the header holds the doubled height. Just the low byte is read, so this is
    // right for images less than 128 high.
    out.push_back(static_cast<std::uint8_t>(bitmap ? image[8] / 2 : 0));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    // The depth is copied from the image's own header, so a test that alters it there before
    // calling this gets a matching entry.
    Put16(out, bitmap ? image[14] : 32);
    Put32(out, static_cast<std::uint32_t>(image.size()));
    Put32(out, static_cast<std::uint32_t>(at));
    at += image.size();
  }
  // The images must follow in the order of the entries, as the offsets above were added up that
  // way.
  for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

Bytes MakeIcon(const IconImage& image) {
  return MakeIcon(std::vector<Bytes>{EncodeIconImage(image)});
}

// A single-coloured square image of a side and depth.
Bytes PlainImage(std::int32_t side, std::uint32_t bits, std::uint32_t colour) {
  // With no mask every pixel is opaque, unless the depth is 32 and the colour brings its own
  // alpha.
  IconImage image{side, side, bits, {}, {}, ""};
  if (bits <= 8) image.palette = {colour};
  // Indexed depths use index 0 throughout, the one colour in the palette; deeper ones hold the
  // colour itself.
  image.values.assign(static_cast<std::size_t>(side * side), bits <= 8 ? 0 : colour);
  return EncodeIconImage(image);
}

TEST(DecodeIcon, TheBuiltInIconIsA32By32PairOfEyesInTheStandardColours) {
  Values icon;
  ASSERT_TRUE(x11::DecodeIcon(x11::BuiltInArtwork(IDI_PROGRAM), icon));
  // The decoded icon is a flat list: width, height, then the pixels as 0xAARRGGBB, top row first.
  ASSERT_EQ(icon.size(), 2u + 32 * 32);
  EXPECT_EQ(icon[0], 32u);
  EXPECT_EQ(icon[1], 32u);
  const auto pixel = [&](std::size_t x, std::size_t y) { return icon[2 + 32 * y + x]; };
  // The corners must be transparent whatever colour lies under the mask, so only the alpha is
  // looked at.
  for (const auto& [x, y] : {std::pair<std::size_t, std::size_t>{0, 0}, {31, 0}, {0, 31}, {31, 31}})
    EXPECT_EQ(pixel(x, y) >> 24, 0u) << "corner " << x << "," << y;
  // Within each eye, above the iris: white.
  for (const auto& [x, y] : {std::pair<std::size_t, std::size_t>{4, 10}, {5, 9}, {19, 10}, {20, 9}})
    EXPECT_EQ(pixel(x, y), 0xFFFFFFFFu) << "eye white " << x << "," << y;

  const std::vector<unsigned long> standard{
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  // Starts at 2 to pass over the width and height, which are not colours.
  for (std::size_t i = 2; i < icon.size(); ++i) {
    // The mask has one bit a pixel, so nothing between clear and opaque may appear.
    const unsigned long alpha = icon[i] >> 24;
    ASSERT_TRUE(alpha == 0 || alpha == 0xFF) << std::hex << icon[i];
    ASSERT_NE(std::find(standard.begin(), standard.end(), icon[i] & 0xFFFFFF), standard.end())
        << std::hex << icon[i];
  }
  for (std::size_t y = 0; y < 32; ++y) {
    // The right eye (columns 16 to 30) is the left one 15 pixels on, an odd
    // distance: pixels or mask bits taken in the wrong order would show.
    for (std::size_t x = 1; x < 16; ++x) EXPECT_EQ(pixel(x, y), pixel(x + 15, y)) << x << "," << y;
    // The grey shade is on the lower rim of each eye.
    for (std::size_t x = 0; x < 32 && y < 16; ++x)
      EXPECT_NE(pixel(x, y), 0xFFC0C0C0u) << x << "," << y;
  }
  // Makes sure that the grey is there at all. In an icon read upside down this pixel would be in
  // row 7, where the loop above forbids grey.
  EXPECT_EQ(pixel(6, 24), 0xFFC0C0C0u);
}

TEST(DecodeIcon, ReadsEveryDepthTopRowFirstWithItsTransparency) {
  constexpr unsigned long kBlack = 0xFF000000, kOrange = 0xFFFF8000;
  struct Case {
    const char* name;
    IconImage image;
    Values expected;
  };
  // A masked pixel keeps its colour and loses its alpha: orange under the mask is 0x00FF8000. Rows
  // of 9 at 1 bit put the last pixel in a second byte, for colours and mask alike. At 32 bits one
  // alpha other than 0 is enough for the image's own alpha to count everywhere; if all are 0 the
  // mask decides, so 0x00445566 unmasked becomes 0xFF445566.
  const std::vector<Case> cases{
      {"1 bit, rows of 9",
       {9,
        2,
        1,
        {0x000000, 0xFF8000},
        {1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0},
        "........x"
        "x........"},
       {9,          2,          kOrange, kBlack, kOrange, kOrange, kBlack, kBlack, kBlack, kBlack,
        0x00FF8000, 0x00000000, kOrange, kBlack, kBlack,  kBlack,  kBlack, kBlack, kBlack, kBlack}},
      {"4 bits",
       {3, 2, 4, {0x000000, 0x800000, 0x008000, 0x000080, 0xFFFFFF}, {1, 2, 3, 4, 0, 4}, "x...x."},
       {3, 2, 0x00800000, 0xFF008000, 0xFF000080, 0xFFFFFFFF, 0x00000000, 0xFFFFFFFF}},
      {"8 bits, a short palette",
       {3, 2, 8, {0x102030, 0x405060, 0x708090}, {2, 1, 0, 0, 1, 2}, "..x..."},
       {3, 2, 0xFF708090, 0xFF405060, 0x00102030, 0xFF102030, 0xFF405060, 0xFF708090}},
      {"a palette index past the palette is black",
       {3, 1, 4, {0xFFFFFF}, {0, 9, 0}, ""},
       {3, 1, 0xFFFFFFFF, kBlack, 0xFFFFFFFF}},
      {"24 bits",
       {3, 2, 24, {}, {0x123456, 0xABCDEF, 0x000001, 0x100000, 0x001000, 0x000010}, ".x...x"},
       {3, 2, 0xFF123456, 0x00ABCDEF, 0xFF000001, 0xFF100000, 0xFF001000, 0x00000010}},
      {"32 bits: its own alpha, whatever the mask",
       {2, 2, 32, {}, {0x80112233, 0x00445566, 0xFF778899, 0x01000000}, "x..x"},
       {2, 2, 0x80112233, 0x00445566, 0xFF778899, 0x01000000}},
      {"32 bits without alpha: the mask",
       {2, 2, 32, {}, {0x00112233, 0x00445566, 0x00778899, 0x00000000}, "x..x"},
       {2, 2, 0x00112233, 0xFF445566, 0xFF778899, 0x00000000}},
  };
  for (const Case& c : cases) {
    Values icon;
    EXPECT_TRUE(x11::DecodeIcon(MakeIcon(c.image), icon)) << c.name;
    EXPECT_EQ(icon, c.expected) << c.name;
  }
}

TEST(DecodeIcon, PicksThe32By32ImageOrElseTheLargestAndPassesOverWhatItCannotRead) {
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Longer than an info header, so that the image is not passed over merely for being too short.
  png.resize(64, 0);
  Bytes sixteenBits = PlainImage(64, 24, 0x444444);
  // Says 16 bits while the data stays at 24, so there are bytes enough. With a side of 64 it would
  // win as the largest if its depth were accepted.
  Set16(sixteenBits, 14, 16);
  struct Case {
    const char* name;
    std::vector<Bytes> images;
    unsigned long side;
    unsigned long colour;
  };
  // The wanted image is never simply the first or the last in all cases, and a 32 by 32 one wins
  // over a larger one. Among equals the depth decides: 24 bits beat 4 and 8.
  const std::vector<Case> cases{
      {"32 among others",
       {PlainImage(16, 4, 0x111111), PlainImage(32, 4, 0x222222), PlainImage(48, 4, 0x333333)},
       32,
       0x222222},
      {"no 32: the largest",
       {PlainImage(48, 8, 0x333333), PlainImage(64, 1, 0x444444)},
       64,
       0x444444},
      {"two of 32: the most colours",
       {PlainImage(32, 4, 0x111111), PlainImage(32, 24, 0x222222), PlainImage(32, 8, 0x333333)},
       32,
       0x222222},
      {"a PNG image passed over", {png, PlainImage(16, 4, 0x111111)}, 16, 0x111111},
      {"16 bits a pixel passed over", {PlainImage(16, 4, 0x111111), sixteenBits}, 16, 0x111111},
  };
  for (const Case& c : cases) {
    Values icon;
    ASSERT_TRUE(x11::DecodeIcon(MakeIcon(c.images), icon)) << c.name;
    // Stops here on a wrong size, before the elements below are read.
    ASSERT_EQ(icon.size(), 2 + c.side * c.side) << c.name;
    EXPECT_EQ(icon[0], c.side) << c.name;
    EXPECT_EQ(icon[2], 0xFF000000 | c.colour) << c.name;
  }

  // An image past the end of the file is passed over like any other.
  Bytes cut = MakeIcon({PlainImage(16, 4, 0x111111), PlainImage(32, 4, 0x222222)});
  // Takes the last byte of the 32 by 32 image, which would otherwise be picked; getting 16 shows
  // that the decoder went on to the other one.
  cut.pop_back();
  Values icon;
  ASSERT_TRUE(x11::DecodeIcon(cut, icon));
  EXPECT_EQ(icon[0], 16u);
}

TEST(DecodeIcon, RefusesDamagedAndUnsupportedFiles) {
  // One 4-bit image of 3 x 2: directory, header at 22, palette at 62.
  const Bytes good = MakeIcon(IconImage{3, 2, 4, {0x000000, 0xFFFFFF}, {0, 1, 0, 1, 0, 1}, ""});
  // Offsets in the file of the fields spoilt below. The single entry starts at 6, with its length
  // at 14 and its image's offset at 18.
  constexpr std::size_t kCount = 4, kEntrySize = 14, kEntryAt = 18, kImage = 22;
  // Header, two palette entries, two colour rows and two mask rows: 64 bytes of image, 86 in all.
  // Both kinds of row are padded to 4 bytes.
  ASSERT_EQ(good.size(), kImage + 40 + 2 * 4 + 2 * 4 + 2 * 4);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> spoil;
  };
  // An entry of 40 + 8 + 8 bytes ends just before the mask. An offset of 0xFFFFFFF0 plus the 64
  // bytes of the image wraps to 48 in 32 bits. The huge height is even, so it isn't refused for
  // being odd, and 16 colours need 64 bytes of palette where 24 bytes follow the header.
  const std::vector<Case> cases{
      {"empty", [](Bytes& b) { b.clear(); }},
      {"cut in the directory", [](Bytes& b) { b.resize(5); }},
      {"cut in the directory entry", [](Bytes& b) { b.resize(20); }},
      {"cut in the image header", [](Bytes& b) { b.resize(kImage + 20); }},
      {"cut in the mask", [](Bytes& b) { b.pop_back(); }},
      {"a cursor", [](Bytes& b) { Set16(b, 2, 2); }},
      {"not an icon", [](Bytes& b) { Set16(b, 0, 0x4D42); }},
      {"no images", [](Bytes& b) { Set16(b, kCount, 0); }},
      {"more entries than the file holds", [](Bytes& b) { Set16(b, kCount, 100); }},
      {"entry past the end",
       [](Bytes& b) { Set32(b, kEntryAt, static_cast<std::uint32_t>(b.size() + 1)); }},
      {"entry offset that wraps", [](Bytes& b) { Set32(b, kEntryAt, 0xFFFFFFF0u); }},
      {"entry longer than the file", [](Bytes& b) { Set32(b, kEntrySize, 0xFFFFFFFFu); }},
      {"entry shorter than its image", [](Bytes& b) { Set32(b, kEntrySize, 40 + 8 + 8); }},
      {"image header of 12 bytes", [](Bytes& b) { Set32(b, kImage, 12); }},
      {"width 0", [](Bytes& b) { Set32(b, kImage + 4, 0); }},
      {"negative width", [](Bytes& b) { Set32(b, kImage + 4, 0xFFFFFFFDu); }},
      {"height 0", [](Bytes& b) { Set32(b, kImage + 8, 0); }},
      {"negative height", [](Bytes& b) { Set32(b, kImage + 8, 0xFFFFFFFCu); }},
      {"odd height", [](Bytes& b) { Set32(b, kImage + 8, 3); }},
      {"huge width", [](Bytes& b) { Set32(b, kImage + 4, 0x7FFFFFFF); }},
      {"huge height", [](Bytes& b) { Set32(b, kImage + 8, 0x7FFFFFFE); }},
      {"wider than 256",
       [](Bytes& b) {
         // A complete file, so that the limit of 256 is the one reason to refuse it.
         b = MakeIcon(IconImage{257, 1, 1, {0xFFFFFF}, std::vector<std::uint32_t>(257, 0), ""});
       }},
      {"no planes", [](Bytes& b) { Set16(b, kImage + 12, 0); }},
      {"2 bits a pixel", [](Bytes& b) { Set16(b, kImage + 14, 2); }},
      {"16 bits a pixel", [](Bytes& b) { Set16(b, kImage + 14, 16); }},
      {"compressed", [](Bytes& b) { Set32(b, kImage + 16, 2); }},
      {"more colours than 4 bits hold",
       [](Bytes& b) {
         // The palette grows from 2 to 17 entries, hence 15 more of 4 bytes. The entry's length
         // must grow too, or the image would be refused for its size and not for its colours.
         Set32(b, kImage + 32, 17);
         b.resize(b.size() + 15 * 4);  // room for them
         Set32(b, kEntrySize, static_cast<std::uint32_t>(b.size() - kImage));
       }},
      {"palette past the end", [](Bytes& b) { Set32(b, kImage + 32, 16); }},
  };
  for (const Case& c : cases) {
    Bytes spoilt = good;
    c.spoil(spoilt);
    const Bytes file = Exactly(spoilt);
    // Holds a one-pixel icon at first, so an empty result proves that the refusal cleared it.
    Values icon{1, 1, 0};
    EXPECT_FALSE(x11::DecodeIcon(file, icon)) << c.name;
    EXPECT_TRUE(icon.empty()) << c.name;
  }
}

// ---------------------------------------------------------------------------

TEST(BuiltInArtwork, HoldsTheAssetFilesByTheirResourceNumbers) {
  // Copies the span into a vector, which can be compared with a file's bytes.
  const auto bytes = [](int resource) {
    const auto span = x11::BuiltInArtwork(resource);
    return Bytes(span.begin(), span.end());
  };
  EXPECT_EQ(bytes(IDB_FACE), ReadFile(FACE_BMP_PATH));
  EXPECT_EQ(bytes(IDI_PROGRAM), ReadFile(EYES_ICO_PATH));
  // Guards against two empty sides comparing equal. 173 pixels take 519 bytes, 520 with padding;
  // 250 such rows and 54 bytes of headers make 130,054.
  EXPECT_EQ(bytes(IDB_FACE).size(), 130054u);
  // An unknown number gives an empty span, which both decoders refuse like any empty file.
  for (const int other : {0, 2, 100, 102, -1})
    EXPECT_TRUE(x11::BuiltInArtwork(other).empty()) << other;
}

}  // namespace
