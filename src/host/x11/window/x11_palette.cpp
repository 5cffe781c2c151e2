/*
 * Reduces a picture to a small palette, gets colour-map cells for it and maps colours to the
 * nearest cell. CellsForPicture runs the whole path: ChoosePalette counts the colours and splits
 * them into boxes, the server allocates a cell for each palette colour, and NearestCells works out
 * the picture's colours in advance. Pixel then answers those by binary search and scans the cells
 * for others.
 */
#include "x11_palette.h"

#include <algorithm>
#include <array>

namespace x11 {

namespace {

// Channel 0 is red, 1 green and 2 blue, giving shifts of 16, 8 and 0.
int Part(std::uint32_t colour, int channel) {
  return static_cast<int>((colour >> (16 - 8 * channel)) & 0xFF);
}

// Squared, with no root taken, as only the order matters; the largest sum, 3 * 255 * 255 = 195075,
// fits easily.
std::uint32_t Distance(std::uint32_t a, std::uint32_t b) {
  std::uint32_t sum = 0;
  for (int channel = 0; channel < 3; ++channel) {
    const int d = Part(a, channel) - Part(b, channel);
    sum += static_cast<std::uint32_t>(d * d);
  }
  return sum;
}

struct Entry {
  std::uint32_t colour;
  std::uint32_t count;
};

// A box of the colour cube: entries [begin, end) of the histogram.
struct Box {
  std::size_t begin, end;
  int channel = 0;  // its longest side
  int length = 0;
};

// Needs a box with at least one entry. Equal sides go to the earlier channel, and a box of one
// colour gets length 0, which ends its splitting.
void Measure(const std::vector<Entry>& entries, Box& box) {
  std::array<int, 3> low{255, 255, 255};
  std::array<int, 3> high{0, 0, 0};
  for (std::size_t i = box.begin; i < box.end; ++i) {
    for (int c = 0; c < 3; ++c) {
      low[static_cast<std::size_t>(c)] =
          std::min(low[static_cast<std::size_t>(c)], Part(entries[i].colour, c));
      high[static_cast<std::size_t>(c)] =
          std::max(high[static_cast<std::size_t>(c)], Part(entries[i].colour, c));
    }
  }
  box.length = -1;
  for (int c = 0; c < 3; ++c) {
    const int length = high[static_cast<std::size_t>(c)] - low[static_cast<std::size_t>(c)];
    if (length > box.length) {
      box.length = length;
      box.channel = c;
    }
  }
}

// Each colour weighs as often as it occurs, and total / 2 rounds to nearest: three pixels of 10
// and one of 20 give (50 + 2) / 4 = 13. The box must not be empty, or total is zero.
std::uint32_t Mean(const std::vector<Entry>& entries, const Box& box) {
  std::array<std::uint64_t, 3> sums{};
  std::uint64_t total = 0;
  for (std::size_t i = box.begin; i < box.end; ++i) {
    for (int c = 0; c < 3; ++c) {
      sums[static_cast<std::size_t>(c)] +=
          std::uint64_t{entries[i].count} * static_cast<std::uint64_t>(Part(entries[i].colour, c));
    }
    total += entries[i].count;
  }
  std::uint32_t colour = 0;
  for (int c = 0; c < 3; ++c) {
    colour = colour << 8 |
             static_cast<std::uint32_t>((sums[static_cast<std::size_t>(c)] + total / 2) / total);
  }
  return colour;
}

}  // namespace

std::vector<std::uint32_t> ChoosePalette(const std::uint32_t* pixels, std::size_t count,
                                         std::size_t most) {
  std::vector<std::uint32_t> sorted(pixels, pixels + count);
  for (std::uint32_t& p : sorted) p &= 0xFFFFFF;
  std::sort(sorted.begin(), sorted.end());
  std::vector<Entry> entries;
  for (const std::uint32_t colour : sorted) {
    if (!entries.empty() && entries.back().colour == colour) {
      ++entries.back().count;
    } else {
      entries.push_back({colour, 1});
    }
  }
  // Black and white: what the eyes and the background are drawn in.
  std::vector<std::uint32_t> palette{0x000000, 0xFFFFFF};
  // Returning here also keeps the unsigned subtraction below from wrapping.
  if (most <= palette.size()) return palette;
  std::vector<Box> boxes;
  if (!entries.empty()) boxes.push_back({0, entries.size()});
  for (Box& box : boxes) Measure(entries, box);
  while (boxes.size() < most - palette.size()) {
    // The box with the longest side is split at the median of its pixels.
    const auto widest = std::max_element(
        boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.length < b.length; });
    // When the longest side is 0, each box holds a single colour and its mean is that colour
    // exactly.
    if (widest == boxes.end() || widest->length <= 0) break;
    Box box = *widest;
    const auto first = entries.begin() + static_cast<std::ptrdiff_t>(box.begin);
    const auto last = entries.begin() + static_cast<std::ptrdiff_t>(box.end);
    // Reorders this box's entries alone; boxes don't overlap, so the ranges of the others stay
    // valid.
    std::sort(first, last, [&](const Entry& a, const Entry& b) {
      return Part(a.colour, box.channel) < Part(b.colour, box.channel);
    });
    std::uint64_t total = 0;
    for (auto e = first; e != last; ++e) total += e->count;
    // Counts of 1, 1 and 6 total 8: the loop stops on the last entry, the step after it reaches
    // the end, and the check moves the split back, so the 6 gets a box of its own.
    std::uint64_t seen = 0;
    std::size_t split = box.begin;
    while (split + 1 < box.end && (seen += entries[split].count) * 2 < total) ++split;
    ++split;  // [begin, split) and [split, end): neither empty
    if (split >= box.end) split = box.end - 1;
    *widest = {box.begin, split};
    Box rest{split, box.end};
    Measure(entries, *widest);
    Measure(entries, rest);
    // Comes last because growing the vector can invalidate widest.
    boxes.push_back(rest);
  }
  for (const Box& box : boxes) {
    const std::uint32_t colour = Mean(entries, box);
    // Means can coincide with each other or with black and white, so the palette can end up
    // shorter than most.
    if (std::find(palette.begin(), palette.end(), colour) == palette.end()) {
      palette.push_back(colour);
    }
  }
  return palette;
}

NearestCells::NearestCells(std::vector<Cell> cells, const std::uint32_t* pixels, std::size_t count)
    : cells_(std::move(cells)) {
  if (cells_.empty()) return;
  std::vector<std::uint32_t> colours(pixels, pixels + count);
  for (std::uint32_t& p : colours) p &= 0xFFFFFF;
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  known_.reserve(colours.size());
  // Going through the sorted colours leaves known_ in the order Pixel's binary search needs.
  for (const std::uint32_t colour : colours) known_.push_back({Search(colour), colour});
}

unsigned long NearestCells::Pixel(std::uint32_t colour) const {
  colour &= 0xFFFFFF;
  const auto found = std::lower_bound(known_.begin(), known_.end(), colour,
                                      [](const Cell& c, std::uint32_t v) { return c.colour < v; });
  if (found != known_.end() && found->colour == colour) return found->pixel;
  return Search(colour);
}

unsigned long NearestCells::Search(std::uint32_t colour) const {
  const Cell* best = nullptr;
  std::uint32_t bestDistance = 0;
  for (const Cell& cell : cells_) {
    const std::uint32_t d = Distance(colour, cell.colour);
    // Strictly less, so on a tie the earlier cell stays.
    if (best == nullptr || d < bestDistance) {
      best = &cell;
      bestDistance = d;
    }
  }
  return best != nullptr ? best->pixel : 0;
}

namespace {

// Cells taken from a shared map of 256: enough for the face's gradients,
// and most of the map left to other programs.
constexpr std::size_t kPaletteColours = 64;

std::uint32_t ColourOf(const XColor& c) {
  return static_cast<std::uint32_t>((c.red >> 8) << 16 | (c.green >> 8) << 8 | (c.blue >> 8));
}

}  // namespace

NearestCells CellsForPicture(::Display* display, int screen, const std::uint32_t* pixels,
                             std::size_t count) {
  const Colormap map = DefaultColormap(display, screen);
  std::vector<Cell> cells;
  bool full = false;
  // One round trip each, at the start only, and only on such displays.
  for (const std::uint32_t colour : ChoosePalette(pixels, count, kPaletteColours)) {
    XColor wanted{};
    // Multiplying by 0x101 spreads 8 bits over 16, 0x80 becoming 0x8080 and 0xFF 0xFFFF; ColourOf
    // takes the high byte back.
    wanted.red = static_cast<unsigned short>(((colour >> 16) & 0xFF) * 0x101);
    wanted.green = static_cast<unsigned short>(((colour >> 8) & 0xFF) * 0x101);
    wanted.blue = static_cast<unsigned short>((colour & 0xFF) * 0x101);
    wanted.flags = DoRed | DoGreen | DoBlue;
    // The server gives the nearest its hardware can show.
    if (XAllocColor(display, map, &wanted)) {
      // XAllocColor writes the colour it granted into wanted, so distances are measured to that
      // and not to the colour asked for.
      cells.push_back({wanted.pixel, ColourOf(wanted)});
    } else {
      full = true;
    }
  }
  const int entries = DefaultVisual(display, screen)->map_entries;
  if (full && entries > 0 && entries <= 4096) {
    std::vector<XColor> all(static_cast<std::size_t>(entries));
    // XQueryColors reads the pixel field to know which cell to report.
    for (std::size_t i = 0; i < all.size(); ++i) all[i].pixel = i;
    XQueryColors(display, map, all.data(), entries);
    // Added behind the allocated cells, which therefore win ties in Search.
    for (const XColor& c : all) cells.push_back({c.pixel, ColourOf(c)});
  }
  return NearestCells(std::move(cells), pixels, count);
}

}  // namespace x11
