/*
 * Picks a monitor for a rectangle in one pass over the list, tracking both the largest shared area
 * and the shortest distance; the flags matter only when no area is shared.
 */
#include "monitors.h"

#include <algorithm>

namespace host {

namespace {

// In 64 bits: a rectangle may reach anywhere a 32-bit position can.
std::int64_t Overlap(std::int32_t low1, std::int32_t high1, std::int32_t low2, std::int32_t high2) {
  // Clamped at 0 because the caller multiplies two of these: for a rectangle apart in both
  // directions, two negative lengths would make a positive area.
  return std::max<std::int64_t>(
      0, std::int64_t{std::min(high1, high2)} - std::int64_t{std::max(low1, low2)});
}

std::int64_t Gap(std::int32_t low1, std::int32_t high1, std::int32_t low2, std::int32_t high2) {
  return std::max<std::int64_t>(
      {0, std::int64_t{low2} - std::int64_t{high1}, std::int64_t{low1} - std::int64_t{high2}});
}

}  // namespace

winapi::MonitorHandle MonitorFromRect(std::span<const winapi::RECT> monitors,
                                      const winapi::RECT& rect, std::uint32_t flags) {
  winapi::MonitorHandle most = 0;
  std::int64_t mostArea = 0;
  winapi::MonitorHandle nearest = 0;
  double nearestDistance = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const winapi::RECT& m = monitors[i];
    // A rectangle from 1800 to 2200, 100 high, across monitors meeting at 1920 shares 12000 and
    // 28000 pixels with them, so the second wins. On a tie the earlier monitor stays.
    const std::int64_t area = Overlap(m.left, m.right, rect.left, rect.right) *
                              Overlap(m.top, m.bottom, rect.top, rect.bottom);
    if (area > mostArea) {
      mostArea = area;
      most = i + 1;
    }
    const std::int64_t dx = Gap(m.left, m.right, rect.left, rect.right);
    const std::int64_t dy = Gap(m.top, m.bottom, rect.top, rect.bottom);
    // Squared, in a double: gaps reach 2^32 pixels.
    const double distance = static_cast<double>(dx) * static_cast<double>(dx) +
                            static_cast<double>(dy) * static_cast<double>(dy);
    if (nearest == 0 || distance < nearestDistance) {
      nearestDistance = distance;
      nearest = i + 1;
    }
  }
  if (most != 0) return most;
  // Without monitors even the primary flag gives 0, as handle 1 would name nothing.
  if (monitors.empty()) return 0;
  if (flags == winapi::MONITOR_DEFAULTTOPRIMARY) return 1;
  if (flags == winapi::MONITOR_DEFAULTTONEAREST) return nearest;
  return 0;
}

}  // namespace host
