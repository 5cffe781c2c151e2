#include "x11_desktop.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace x11 {

double DotsPerInch(const char* text) {
  if (text == nullptr) return 96;
  char* end = nullptr;
  const double read = std::strtod(text, &end);
  // Anything but a positive figure is ignored, as desktops do.
  if (end == text || !std::isfinite(read) || read <= 0) return 96;
  if (read > kMostDotsPerInch) return kMostDotsPerInch;
  if (read < kFewestDotsPerInch) return kFewestDotsPerInch;
  return read;
}

namespace {

// The property's layout: a byte order, three unused bytes, a serial and the
// number of settings; then each setting: its type, an unused byte, the
// name's length (16 bits), the name padded to 4 bytes, a serial, and the
// value (an integer: 4 bytes; a string: its length and bytes, padded; a
// colour: 4 x 16 bits).
class Reader {
 public:
  Reader(const unsigned char* data, std::size_t size, bool bigEndian)
      : data_(data), size_(size), bigEndian_(bigEndian) {}

  bool Skip(std::size_t count) {
    if (count > size_ - at_) return false;
    at_ += count;
    return true;
  }
  bool Card8(std::uint32_t& value) { return Number(1, value); }
  bool Card16(std::uint32_t& value) { return Number(2, value); }
  bool Card32(std::uint32_t& value) { return Number(4, value); }
  // count bytes and the padding to 4 after them.
  bool Bytes(std::size_t count, std::string_view& bytes) {
    const std::size_t padded = count + (4 - count % 4) % 4;
    if (count > size_ - at_ || padded > size_ - at_) return false;
    bytes = {reinterpret_cast<const char*>(data_ + at_), count};
    at_ += padded;
    return true;
  }

 private:
  bool Number(std::size_t width, std::uint32_t& value) {
    if (width > size_ - at_) return false;
    value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const std::uint32_t byte = data_[at_ + (bigEndian_ ? i : width - 1 - i)];
      value = value << 8 | byte;
    }
    at_ += width;
    return true;
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool bigEndian_;
};

enum SettingType : std::uint32_t { kInteger = 0, kString = 1, kColour = 2 };

// Windows caps its double-click time at 5 seconds.
constexpr std::int64_t kLongestDoubleClickMs = 5000;

}  // namespace

DesktopDoubleClick ReadXSettings(const unsigned char* data, std::size_t size) {
  if (data == nullptr || size < 12 || (data[0] != 0 && data[0] != 1)) return {};
  Reader reader(data, size, data[0] == 1);  // MSBFirst is 1
  std::uint32_t count = 0;
  std::uint32_t ignored = 0;
  if (!reader.Skip(4) || !reader.Card32(ignored) || !reader.Card32(count)) return {};
  std::optional<std::int64_t> time;
  std::optional<std::int64_t> distance;
  // Each setting takes at least 12 bytes: a count beyond that is a lie, and
  // the loop ends at the data's end anyway.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t type = 0;
    std::uint32_t nameLength = 0;
    std::string_view name;
    if (!reader.Card8(type) || !reader.Skip(1) || !reader.Card16(nameLength) ||
        !reader.Bytes(nameLength, name) || !reader.Card32(ignored)) {
      return {};
    }
    std::optional<std::int64_t> integer;
    if (type == kInteger) {
      std::uint32_t value = 0;
      if (!reader.Card32(value)) return {};
      integer = static_cast<std::int32_t>(value);
    } else if (type == kString) {
      std::uint32_t length = 0;
      std::string_view text;
      if (!reader.Card32(length) || !reader.Bytes(length, text)) return {};
    } else if (type == kColour) {
      if (!reader.Skip(8)) return {};
    } else {
      return {};  // the size of an unknown type can't be known
    }
    // The first of a name counts.
    if (name == "Net/DoubleClickTime" && !time) {
      time = integer.value_or(-1);
    } else if (name == "Net/DoubleClickDistance" && !distance) {
      distance = integer.value_or(-1);
    }
  }
  DesktopDoubleClick found;
  // 0 asks for the default, as Windows' SetDoubleClickTime does.
  if (time && *time > 0) {
    found.timeMs =
        static_cast<std::uint32_t>(*time < kLongestDoubleClickMs ? *time : kLongestDoubleClickMs);
  }
  if (distance && *distance >= 0) found.distance = static_cast<std::int32_t>(*distance);
  return found;
}

}  // namespace x11
