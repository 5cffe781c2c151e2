// The desktop's XSETTINGS property as any other program may have written
// it: read without reading past its end, and what comes out is a double-
// click the program can use.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "x11_desktop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, as Xlib hands the property over.
  const std::vector<unsigned char> property(data, data + size);
  const x11::DesktopDoubleClick found = x11::ReadXSettings(property.data(), property.size());
  if (found.timeMs) fuzz::Require(*found.timeMs > 0 && *found.timeMs <= 5000, "time out of range");
  if (found.distance) fuzz::Require(*found.distance >= 0, "negative distance");
  return 0;
}
