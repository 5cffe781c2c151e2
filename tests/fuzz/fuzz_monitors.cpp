// RandR's GetMonitors reply as a server may send it: read without reading
// past its end, and every monitor that comes out has a size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "x11_monitors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, as the reply is read.
  const std::vector<unsigned char> reply(data, data + size);
  if (const auto monitors = x11::ReadMonitors(reply.data(), reply.size())) {
    fuzz::Require(monitors->size() <= (size - 32) / 24, "more monitors than the reply holds");
    for (const x11::Monitor& m : *monitors) {
      fuzz::Require(m.width > 0 && m.height > 0, "a monitor of no size");
    }
  }
  return 0;
}
