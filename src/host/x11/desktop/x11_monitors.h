// The monitors as RandR's GetMonitors reply gives them, read from the
// reply's bytes (no X connection needed here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace x11 {

// A monitor's top-left corner in root pixels, and its size.
struct Monitor {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Monitor&) const = default;
};

// Monitors gathered in the server's order, the first primary one put
// first, those of no size left out.
class MonitorList {
 public:
  void Add(const Monitor& monitor, bool primary);
  std::vector<Monitor> Take() { return std::move(monitors_); }

 private:
  std::vector<Monitor> monitors_;
  bool primaryFound_ = false;
};

// The monitors of a whole GetMonitors reply (its 32 bytes of header and
// the words its length counts, in the connection's byte order): the first
// primary one first, the others in the server's order, those of no size
// left out. None for a reply not exactly as long as its length, its
// monitors and their outputs say.
std::optional<std::vector<Monitor>> ReadMonitors(const unsigned char* reply, std::size_t size);

}  // namespace x11
