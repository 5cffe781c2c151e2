/*
 * Keeps window regions as plain lists of rectangles behind numeric handles, in the manner of
 * Windows' region calls. Create makes a list of at most one rectangle, Combine joins lists, and
 * Find lends the result out until Delete drops it.
 */
#include "x11_regions.h"

#include <utility>

namespace x11 {

namespace {

constexpr std::int32_t kError = 0;
constexpr std::int32_t kNullRegion = 1;
constexpr std::int32_t kSimpleRegion = 2;
constexpr std::int32_t kComplexRegion = 3;

}  // namespace

winapi::RegionHandle RegionTable::Create(std::int32_t left, std::int32_t top, std::int32_t right,
                                         std::int32_t bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  Rectangles rectangles;
  // A rectangle without area still gets a handle, with an empty list behind it.
  if (left < right && top < bottom) rectangles.push_back({left, top, right, bottom});
  const winapi::RegionHandle handle = next_++;
  regions_.emplace(handle, std::move(rectangles));
  return handle;
}

std::int32_t RegionTable::Combine(winapi::RegionHandle destination, winapi::RegionHandle source1,
                                  winapi::RegionHandle source2, std::int32_t mode) {
  const auto target = regions_.find(destination);
  const auto first = regions_.find(source1);
  const auto second = regions_.find(source2);
  // Checked before anything is changed, so a failed call leaves the destination as it was.
  if (mode != winapi::RGN_OR || target == regions_.end() || first == regions_.end() ||
      second == regions_.end()) {
    return kError;
  }
  // Overlapping rectangles are fine: the window's shape is their union.
  if (target == first && target != second) {
    // The outline grows a run at a time into the same region: appended in
    // place, not copied whole for every run.
    target->second.insert(target->second.end(), second->second.begin(), second->second.end());
  } else {
    // Built apart because the destination may also be source2, and a vector can't insert its own
    // range into itself.
    Rectangles merged = first->second;
    merged.insert(merged.end(), second->second.begin(), second->second.end());
    target->second = std::move(merged);
  }
  // Rectangles are counted, not the shape: two that coincide still give kComplexRegion.
  const std::size_t count = target->second.size();
  return count == 0 ? kNullRegion : count == 1 ? kSimpleRegion : kComplexRegion;
}

bool RegionTable::Delete(winapi::RegionHandle region) { return regions_.erase(region) != 0; }

// An unknown handle gives nullptr, an empty region a pointer to an empty list.
const Rectangles* RegionTable::Find(winapi::RegionHandle region) const {
  const auto found = regions_.find(region);
  return found == regions_.end() ? nullptr : &found->second;
}

}  // namespace x11
