// What the desktop publishes: Xft.dpi's figure, and the double-click of an
// XSETTINGS manager's property, read defensively.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "x11_desktop.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Readable positive figures are held between 24 and 480, so "481" gives 480 and "0.5" gives 24.
// Zero, negative, infinite and unreadable figures give the default 96 instead, which is why "inf"
// gives 96 while the finite "1e9" gives 480. Leading spaces and trailing letters do not spoil a
// number.
TEST(DotsPerInch, PlausibleFiguresCountAndOthersAreCappedOrIgnored) {
  const struct {
    const char* text;
    double dotsPerInch;
  } cases[] = {
      {"96", 96},   {"120", 120}, {"144.5", 144.5}, {"480", 480},   {"481", 480},    {"10000", 480},
      {"1e9", 480}, {"inf", 96},  {"nan", 96},      {"24", 24},     {"0.5", 24},     {"0", 96},
      {"-120", 96}, {"dpi", 96},  {"", 96},         {"  120", 120}, {"120abc", 120},
  };
  for (const auto& c : cases) EXPECT_EQ(x11::DotsPerInch(c.text), c.dotsPerInch) << c.text;
  EXPECT_EQ(x11::DotsPerInch(nullptr), 96);
}

// Builds a settings property in either byte order.
class Property {
 public:
  // Lays down the twelve-byte header: the byte order (1 for big-endian, 0 for little), three
  // unused bytes, the serial and the count, which starts at 0.
  explicit Property(bool bigEndian = false) : big_(bigEndian) {
    bytes_ = {static_cast<unsigned char>(big_ ? 1 : 0), 0, 0, 0};
    Card32(7);  // serial
    // The count's offset, 8, is noted before the field is added, so that Put can overwrite it
    // later.
    countAt_ = bytes_.size();
    Card32(0);
  }
  // A negative value goes in as its two's complement, so -5 is stored as 0xFFFFFFFB.
  Property& Integer(const std::string& name, std::int32_t value) {
    Head(0, name);
    Card32(static_cast<std::uint32_t>(value));
    return Counted();
  }
  Property& String(const std::string& name, const std::string& value) {
    Head(1, name);
    // The length given is that without padding: "Sans 10" says 7 and takes 8 bytes.
    Card32(static_cast<std::uint32_t>(value.size()));
    Padded(value);
    return Counted();
  }
  Property& Colour(const std::string& name) {
    Head(2, name);
    // Four 16-bit channels make eight bytes, so the next setting stays aligned without padding.
    for (int i = 0; i < 4; ++i) Card16(0x1234);
    return Counted();
  }
  // Leaves the count alone, so bytes that should be read as a setting need a Count call after
  // them.
  Property& Raw(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  // The count the property gives, whatever it holds.
  Property& Count(std::uint32_t count) {
    // Only the field changes, not count_. A setting added afterwards would overwrite it with the
    // real number, so this call comes last.
    Put(countAt_, count);
    return *this;
  }
  Bytes bytes() const { return bytes_; }

 private:
  // Overwrites four bytes that must exist already. 400 is 0x190, which becomes 00 00 01 90 in
  // big-endian order and 90 01 00 00 in little-endian.
  void Put(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      const int shift = big_ ? 24 - 8 * i : 8 * i;
      bytes_[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> shift);
    }
  }
  void Card16(std::uint32_t v) {
    if (big_) {
      bytes_.push_back(static_cast<unsigned char>(v >> 8));
      bytes_.push_back(static_cast<unsigned char>(v));
    } else {
      bytes_.push_back(static_cast<unsigned char>(v));
      bytes_.push_back(static_cast<unsigned char>(v >> 8));
    }
  }
  void Card32(std::uint32_t v) {
    bytes_.resize(bytes_.size() + 4);
    Put(bytes_.size() - 4, v);
  }
  // Pads to a multiple of four counted from the start of the property, which works because
  // whatever precedes a text here is aligned. "Net/DoubleClickTime" has 19 characters and gets one
  // zero byte.
  void Padded(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }
  // What each setting begins with, whatever its type: type, unused byte, 16-bit name length,
  // padded name and serial.
  void Head(unsigned char type, const std::string& name) {
    bytes_.push_back(type);
    bytes_.push_back(0);
    Card16(static_cast<std::uint32_t>(name.size()));
    Padded(name);
    Card32(3);  // last change
  }
  Property& Counted() {
    // Refreshed after each setting, so the property is complete at any point of the chain.
    Put(countAt_, ++count_);
    return *this;
  }

  bool big_;
  Bytes bytes_;
  std::size_t countAt_ = 0;
  std::uint32_t count_ = 0;
};

// Folds the optionals into plain numbers for comparison. A distance of 0 stays distinct from none.
struct Found {
  std::int64_t timeMs;  // -1: none
  std::int64_t distance;
};

Found Read(const Bytes& bytes) {
  // A copy of exactly its size, so that AddressSanitizer sees a read past it.
  const Bytes exact(bytes.begin(), bytes.end());
  const x11::DesktopDoubleClick found = x11::ReadXSettings(exact.data(), exact.size());
  return {found.timeMs ? std::int64_t{*found.timeMs} : -1,
          found.distance ? std::int64_t{*found.distance} : -1};
}

const char kTime[] = "Net/DoubleClickTime";
const char kDistance[] = "Net/DoubleClickDistance";

TEST(ReadXSettings, FindsTheDoubleClickAmongOtherSettingsInEitherByteOrder) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "MSBFirst" : "LSBFirst");
    // The time follows a string and the distance follows a colour and another string, so both are
    // found only if each type's length is stepped over correctly.
    const Bytes bytes = Property(big)
                            .String("Net/ThemeName", "Adwaita")
                            .Integer(kTime, 400)
                            .Colour("Gtk/Colour")
                            .String("Gtk/FontName", "Sans 10")
                            .Integer(kDistance, 5)
                            .Integer("Xft/DPI", 98304)
                            .bytes();
    const Found found = Read(bytes);
    EXPECT_EQ(found.timeMs, 400);
    EXPECT_EQ(found.distance, 5);
  }
}

TEST(ReadXSettings, OddValuesAndDamagedPropertiesGiveWhatCanBeTrusted) {
  const Bytes good = Property().Integer(kTime, 400).Integer(kDistance, 5).bytes();
  // The count still says two settings, but the last value has three of its four bytes. The time
  // before it is whole and yet must not be reported.
  Bytes cut = good;
  cut.pop_back();
  Bytes badOrder = good;
  badOrder[0] = 'l';
  // An odd value loses only itself, whereas damage to the structure discards even what was read
  // before it. The string length 0xFFFFFFFF also tests the arithmetic: rounded up to a multiple of
  // four in 32 bits it would wrap to 0 and seem to fit.
  const struct {
    const char* name;
    Bytes bytes;
    Found found;
  } cases[] = {
      {"nothing", {}, {-1, -1}},
      {"only the header", Property().bytes(), {-1, -1}},
      {"the time only", Property().Integer(kTime, 250).bytes(), {250, -1}},
      {"the distance only", Property().Integer(kDistance, 0).bytes(), {-1, 0}},
      {"the time 0 asks for the default", Property().Integer(kTime, 0).bytes(), {-1, -1}},
      {"a negative time and distance",
       Property().Integer(kTime, -5).Integer(kDistance, -1).bytes(),
       {-1, -1}},
      {"a time beyond Windows' 5 s", Property().Integer(kTime, 90000).bytes(), {5000, -1}},
      {"the time as a string", Property().String(kTime, "400").bytes(), {-1, -1}},
      {"the distance as a colour", Property().Colour(kDistance).bytes(), {-1, -1}},
      {"the first of a name counts",
       Property().Integer(kTime, 300).Integer(kTime, 900).bytes(),
       {300, -1}},
      {"names that only begin alike",
       Property().Integer("Net/DoubleClickTimeX", 300).bytes(),
       {-1, -1}},
      {"cut short by a byte", cut, {-1, -1}},
      {"an unknown byte order", badOrder, {-1, -1}},
      {"an unknown type",
       Property().Integer(kTime, 300).Raw({9, 0, 1, 0}).Count(2).bytes(),
       {-1, -1}},
      {"more settings counted than held",
       Property().Integer(kTime, 300).Count(1000).bytes(),
       {-1, -1}},
      {"fewer counted than held: the rest is not read",
       Property().Integer(kTime, 300).Integer(kDistance, 4).Count(1).bytes(),
       {300, -1}},
      {"a name longer than the property",
       Property().Raw({0, 0, 0xFF, 0xFF}).Count(1).bytes(),
       {-1, -1}},
      {"a string longer than the property",
       Property()
           .Raw({1, 0, 1, 0, 'a', 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})
           .Count(1)
           .bytes(),
       {-1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Found found = Read(c.bytes);
    EXPECT_EQ(found.timeMs, c.found.timeMs);
    EXPECT_EQ(found.distance, c.found.distance);
  }
  // A null pointer of size zero must give nothing and not be read.
  EXPECT_FALSE(x11::ReadXSettings(nullptr, 0).timeMs);
}

}  // namespace
