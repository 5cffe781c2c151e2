// The face on a display whose pixels are colour-map cells (8-bit
// PseudoColor and the like, which have no colour masks): a palette chosen
// for the picture, and the nearest cell the display gave for any colour.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace x11 {

// Up to `most` colours (0x00RRGGBB) for these pixels, black and white among
// them: the picture's own where it has no more, else the mean colours of
// boxes of the colour cube split at their median, each along its longest
// side, until there are enough (median cut).
std::vector<std::uint32_t> ChoosePalette(const std::uint32_t* pixels, std::size_t count,
                                         std::size_t most);

// A colour-map cell the display gave: its pixel value and its colour.
struct Cell {
  unsigned long pixel;
  std::uint32_t colour;  // 0x00RRGGBB
};

// The nearest cell for each colour: looked up for the colours named when it
// was made (the picture's), searched for among the cells for any other.
class NearestCells {
 public:
  NearestCells() = default;
  NearestCells(std::vector<Cell> cells, const std::uint32_t* pixels, std::size_t count);

  bool Empty() const { return cells_.empty(); }
  unsigned long Pixel(std::uint32_t colour) const;

 private:
  unsigned long Search(std::uint32_t colour) const;

  std::vector<Cell> cells_;
  std::vector<Cell> known_;  // by colour
};

// Cells of the screen's default colour map for a picture, for visuals
// whose pixels are cells: a palette of the picture's colours is allocated
// (read-only, shared with other programs), and where the map is full the
// nearest of the cells it holds stand in.
NearestCells CellsForPicture(::Display* display, int screen, const std::uint32_t* pixels,
                             std::size_t count);

}  // namespace x11
