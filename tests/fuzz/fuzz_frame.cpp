// A window's drawing on its way to the screen: whatever the events draw,
// repaint and fail to show, the frame holds what drawing every circle at
// once would give, nothing differs from the screen outside the box it
// reports, and the screen ends up showing the frame.
// Input: a run of events, each an opcode byte and its operands; missing
// bytes are zero. Opcode % 4: 0 and 1 draw (count % 12) circles of a centre
// byte pair and a radius byte in quarter pixels, and a colour byte; 2
// repaints a box (four bytes); 3 draws like 0 but its copy to the screen fails.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "frame.h"
#include "fuzz_support.h"

namespace {

constexpr std::int32_t kWidth = 24;
constexpr std::int32_t kHeight = 20;
constexpr host::PixelBox kAll{0, 0, kWidth, kHeight};

using Picture = std::array<std::uint32_t, kWidth * kHeight>;

// On the stack: heap pictures, two more at each event, took a third of
// what was left (ASan's allocator, fresh pages from its quarantine).
struct Pixels {
  Picture data{};
  host::Raster raster{data.data(), kWidth, kHeight};
};

// A picture unlike any circle, so that a repaint shows; worked out once.
constexpr Picture kPicture = [] {
  Picture picture{};
  for (std::size_t i = 0; i < picture.size(); ++i) {
    picture[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFFu;
  }
  return picture;
}();

// Whole pictures compared at once: pixel by pixel, three times an event,
// took most of the run for the same answer.
bool Same(const Pixels& a, const Pixels& b) { return a.data == b.data; }

std::uint8_t Take(const std::uint8_t*& data, std::size_t& size) {
  if (size == 0) return 0;
  --size;
  return *data++;
}

// Centres from a few pixels off the raster to a few beyond, in quarters.
float Coordinate(std::uint8_t byte) { return static_cast<float>(byte) / 4.0f - 8.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Pixels picture, next, screen, expected;
  picture.data = kPicture;
  next.raster.CopyFrom(picture.raster, kAll);
  screen.raster.CopyFrom(picture.raster, kAll);
  expected.raster.CopyFrom(picture.raster, kAll);
  host::Frame frame(next.raster);
  Pixels before, outside;  // reused by every event

  for (int events = 0; size > 0 && events < 64; ++events) {
    const std::uint8_t opcode = Take(data, size) % 4;
    if (opcode == 2) {
      const auto a = static_cast<std::int32_t>(Take(data, size) % (kWidth + 1));
      const auto b = static_cast<std::int32_t>(Take(data, size) % (kHeight + 1));
      const auto c = static_cast<std::int32_t>(Take(data, size) % (kWidth + 1));
      const auto d = static_cast<std::int32_t>(Take(data, size) % (kHeight + 1));
      const host::PixelBox box{std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d)};
      frame.Restore(picture.raster, box);
      expected.raster.CopyFrom(picture.raster, box);
      screen.raster.CopyFrom(next.raster, box);  // the repaint copies the box to the screen
      continue;
    }
    const int count = Take(data, size) % 12;
    for (int i = 0; i < count; ++i) {
      const float cx = Coordinate(Take(data, size));
      const float cy = Coordinate(Take(data, size));
      const float radius = static_cast<float>(Take(data, size) % 48) / 4.0f;
      const std::uint32_t colour = Take(data, size) % 4 * 0x404040u;
      frame.Circle(cx, cy, radius, colour, colour ^ 0x0000FFu);
      expected.raster.Circle(cx, cy, radius, colour, colour ^ 0x0000FFu);
    }
    before.data = screen.data;
    const host::PixelBox changed = frame.Changes();
    fuzz::Require(Same(next, expected), "the frame differs from drawing each circle at once");
    outside.data = next.data;
    outside.raster.CopyFrom(before.raster, changed);
    fuzz::Require(Same(outside, before),
                  "a pixel outside the reported box differs from the screen");
    if (opcode == 3) {
      frame.NotShown(changed);
    } else {
      screen.raster.CopyFrom(next.raster, changed);
      fuzz::Require(Same(screen, expected), "the screen does not show the frame");
    }
  }
  return 0;
}
