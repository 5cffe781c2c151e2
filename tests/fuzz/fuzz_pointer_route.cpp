// What the bus and the desktop's files can say to the pointer route: any
// kwinrc gives a scale from 1 to 8, any display name a valid bus name, and
// any two numbers at most a position inside the root window.
// Input: a root size and two numbers (28 bytes, where there are), the rest
// read as a kwinrc, a display name and a call's signature.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "x11_pointer_route.h"

namespace {

bool IsValidBusName(const std::string& name) {
  if (name.size() > 255 || name.find('.') == std::string::npos) return false;
  bool elementStart = true;
  for (const char c : name) {
    if (c == '.') {
      if (elementStart) return false;
      elementStart = true;
      continue;
    }
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
    if (!letter && !(c >= '0' && c <= '9' && !elementStart)) return false;
    elementStart = false;
  }
  return !elementStart;
}

template <class T>
T Take(const std::uint8_t*& data, std::size_t& size) {
  T value{};
  if (size >= sizeof value) {
    std::memcpy(&value, data, sizeof value);
    data += sizeof value;
    size -= sizeof value;
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto width = static_cast<std::int32_t>(Take<std::uint16_t>(data, size));
  const auto height = static_cast<std::int32_t>(Take<std::uint16_t>(data, size));
  const auto types = Take<std::uint16_t>(data, size);
  const auto a = Take<std::int64_t>(data, size);
  const auto b = Take<double>(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const double scale = x11::XwaylandScale(text);
  fuzz::Require(scale >= 1 && scale <= 8, "a scale outside 1 to 8");

  const std::string display(text.substr(0, text.find('\0')));
  fuzz::Require(IsValidBusName(x11::RouteBusName(display.c_str())), "an invalid bus name");

  const char signature[] = {static_cast<char>(types & 0xFF), static_cast<char>(types >> 8), 0};
  if (!x11::IsPositionSignature(signature)) return 0;
  // The same bits as each type would carry them.
  const auto number = [&](char type) {
    x11::BusNumber n{type, a, b};
    if (type == 'i') n.integer = static_cast<std::int32_t>(a);
    if (type == 'u') n.integer = static_cast<std::uint32_t>(a);
    return n;
  };
  const x11::BusNumber x = number(signature[0]);
  const x11::BusNumber y = number(signature[1]);
  const std::optional<winapi::POINT> position = x11::RoutePosition(x, y, scale, width, height);
  if (!position) return 0;
  fuzz::Require(position->x >= 0 && position->x < width && position->y >= 0 && position->y < height,
                "a position outside the root");
  if (scale == 1 && x.type != 'd') fuzz::Require(position->x == x.integer, "a pixel moved");
  return 0;
}
