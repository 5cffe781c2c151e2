// Regions as the X11 host's seam hands them out: the program's own lists of
// rectangles behind handles, accounted for as Windows accounts for its
// region objects, so that nothing leaks and a refused region is deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "winapi.h"

namespace x11 {

using Rectangles = std::vector<winapi::RECT>;

class RegionTable {
 public:
  // A region of one rectangle (swapped edges are put in order), or of none
  // when it is empty; never 0.
  winapi::RegionHandle Create(std::int32_t left, std::int32_t top, std::int32_t right,
                              std::int32_t bottom);
  // The union of two regions into a third, the only mode the program uses
  // (RGN_OR); the result is CombineRgn's: NULLREGION, SIMPLEREGION,
  // COMPLEXREGION, or ERROR for an unknown handle or another mode.
  std::int32_t Combine(winapi::RegionHandle destination, winapi::RegionHandle source1,
                       winapi::RegionHandle source2, std::int32_t mode);
  // False for an unknown handle, as DeleteObject's 0.
  bool Delete(winapi::RegionHandle region);
  // The rectangles of a live region, or nullptr.
  const Rectangles* Find(winapi::RegionHandle region) const;

  std::size_t Live() const { return regions_.size(); }

 private:
  std::map<winapi::RegionHandle, Rectangles> regions_;
  winapi::RegionHandle next_ = 1;
};

}  // namespace x11
