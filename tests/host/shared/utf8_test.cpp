// UTF-16 to UTF-8 and back: valid texts as UTF-8 has them, any byte string
// back exactly as it was.
#include "utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using host::FromUtf8;
using host::ToUtf8;

struct Both {
  const char* name;
  std::string bytes;
  std::u16string units;
};

TEST(Utf8Test, TextsAndBytesMatchBothWays) {
  // A byte that belongs to no valid sequence becomes the unit 0xDC00 plus the byte, so 0xFC gives
  // 0xDCFC, and a broken sequence is escaped byte by byte. Literals are split before an 'A'
  // because a hex escape would otherwise take it in as another digit.
  const Both cases[] = {
      {"empty", "", u""},
      {"ASCII with a NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"two bytes", "caf\xc3\xa9", u"caf\u00e9"},
      {"three bytes", "\xe2\x82\xac", u"\u20ac"},
      {"four bytes: a pair", "\xf0\x9f\x98\x80", u"\U0001F600"},
      {"edges of each length",
       "\x7f\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       u"\u007f\u07ff\u0800\uffff\U00010000\U0010FFFF"},
      {"around the surrogates", "\xed\x9f\xbf\xee\x80\x80", u"\ud7ff\ue000"},
      {"a stray byte", "f\xfcr", u"f\xdcfcr"},
      {"a lone continuation", "\x80", u"\xdc80"},
      {"bytes that never start one", "\xc0\xc1\xf5\xff", u"\xdcc0\xdcc1\xdcf5\xdcff"},
      {"overlong slash", "\xc0\xaf", u"\xdcc0\xdcaf"},
      {"overlong in three", "\xe0\x80\xaf", u"\xdce0\xdc80\xdcaf"},
      {"overlong in four", "\xf0\x8f\xbf\xbf", u"\xdcf0\xdc8f\xdcbf\xdcbf"},
      {"an encoded surrogate", "\xed\xa0\x80", u"\xdced\xdca0\xdc80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},
      {"cut at the end", "a\xe2\x82", u"a\xdce2\xdc82"},
      {"cut by ASCII",
       "\xf0\x9f\x98"
       "A",
       u"\xdcf0\xdc9f\xdc98"
       "A"},
      {"cut by a new start", "\xe2\xc3\xa9", u"\xdce2\u00e9"},
  };
  for (const Both& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FromUtf8(c.bytes), c.units);
    EXPECT_EQ(ToUtf8(c.units), c.bytes);
  }
}

// Checked one way only: FromUtf8 makes none of these units, so there are no bytes to get back.
TEST(Utf8Test, LoneSurrogatesThatStandForNoByteAreWrittenAsTheReplacement) {
  const std::string replacement = "\xef\xbf\xbd";
  struct Case {
    std::u16string units;
    std::string bytes;
  };
  // Escapes run from 0xDC80 to 0xDCFF, so 0xDC7F and 0xDD00 are the nearest units outside. Each
  // lone unit gets its own replacement of three bytes.
  const Case cases[] = {
      {u"\xd800", replacement},
      {u"a\xdbff", "a" + replacement},
      {u"\xdc00\xdc7f", replacement + replacement},  // below the escapes
      {u"\xdd00\xdfff", replacement + replacement},  // above them
      {u"\xdc00\xd800", replacement + replacement},  // a pair the wrong way round
      {u"\xd83d"
       "x",
       replacement + "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.units), c.bytes);
}

// Random bytes, with pieces of valid and almost valid sequences among them.
std::string RandomBytes(std::mt19937& random) {
  // "\xed\xb2\x80" is the sharpest of these: read as a code point it would be U+DC80, the escape
  // for the single byte 0x80, and three bytes would come back as one.
  static const std::string pieces[] = {"\xc3\xa9",     "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                       "\xed\xa0\x80", "\xed\xb2\x80", "\xc0\x80",
                                       "\xe2\x82"};
  std::string bytes;
  // Counts steps, not bytes: a step may add a piece of up to four bytes, so the string can reach
  // 160.
  const int length = std::uniform_int_distribution<int>(0, 40)(random);
  for (int i = 0; i < length; ++i) {
    // Evenly random bytes seldom form a long valid sequence, so about a quarter of the steps add a
    // ready-made piece.
    if (random() % 4 == 0) {
      bytes += pieces[random() % std::size(pieces)];
    } else {
      bytes += static_cast<char>(random() % 256);
    }
  }
  return bytes;
}

TEST(Utf8Test, AnyByteStringComesBackExactly) {
  // A fixed seed makes a failing round repeat with the same standard library; the distribution's
  // results may differ in another.
  std::mt19937 random(20240611);
  for (int round = 0; round < 20000; ++round) {
    const std::string bytes = RandomBytes(random);
    ASSERT_EQ(ToUtf8(FromUtf8(bytes)), bytes) << "round " << round;
  }
}

TEST(Utf8Test, AnyTextOfCodePointsComesBackExactly) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> plane(0, 0x10FFFF);
  for (int round = 0; round < 5000; ++round) {
    std::u16string text;
    for (int i = 0; i < 12; ++i) {
      char32_t c = plane(random);
      // Lone surrogates would not survive the trip, as 0xD800 would come back as U+FFFD. Moving
      // the range down by 0x800 maps it onto 0xD000 to 0xD7FF, which are ordinary code points.
      if (c >= 0xD800 && c <= 0xDFFF) c -= 0x800;  // a code point, not a surrogate
      if (c >= 0x10000) {
        // Splits the 20 bits above 0x10000 into two tens: 0x1F600 leaves 0xF600, whose upper part
        // 0x3D gives 0xD83D and lower part 0x200 gives 0xDE00.
        text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        text += static_cast<char16_t>(c);
      }
    }
    ASSERT_EQ(FromUtf8(ToUtf8(text)), text) << "round " << round;
  }
}

}  // namespace
