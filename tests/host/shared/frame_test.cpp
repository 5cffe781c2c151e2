#include "frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "failure.h"

namespace {

constexpr std::int32_t kSize = 40;
constexpr host::PixelBox kAll{0, 0, kSize, kSize};

struct Pixels {
  std::vector<std::uint32_t> data = std::vector<std::uint32_t>(kSize * kSize, 0x123456);
  host::Raster raster{data.data(), kSize, kSize};
  bool operator==(const Pixels& other) const { return data == other.data; }
};

struct Circle {
  float cx, cy, radius;
  std::uint32_t colour;
};

// One event: optionally the system repaints a box first, then circles are drawn.
struct Event {
  std::vector<Circle> circles;
  host::PixelBox repaint{};
};

std::vector<Circle> Eyes(float pupilX, float pupilY) {
  return {{10, 12, 6, 0xFFFFFF},
          {28, 12, 6, 0xFFFFFF},
          {pupilX, pupilY, 2, 0},
          {pupilX + 18, pupilY, 2, 0}};
}

std::vector<Circle> Rings(int count) {
  std::vector<Circle> rings;
  for (int i = 0; i < count; ++i) {
    rings.push_back(
        {20, 20, static_cast<float>(count - i), static_cast<std::uint32_t>(0x10 * (i + 1))});
  }
  return rings;
}

struct Script {
  const char* name;
  std::vector<Event> events;
};

// After every event the frame holds exactly what drawing each circle at once
// would give, and the box from Changes() holds every pixel that differs from
// what the screen showed before, so that copying it makes the screen show
// the frame.
TEST(Frame, ShowsWhatDrawingStraightAwayWouldShow) {
  const std::vector<Script> scripts = {
      {"eyes still", {{Eyes(10, 12)}, {Eyes(10, 12)}, {Eyes(10, 12)}}},
      {"pupils moving", {{Eyes(10, 12)}, {Eyes(12, 13)}, {Eyes(8, 10)}, {Eyes(8, 10)}}},
      {"repaint between still ticks",
       {{Eyes(9, 12)},
        {Eyes(9, 12), {5, 5, 30, 20}},
        {Eyes(9, 12)},
        {{}, {0, 0, 40, 40}},
        {Eyes(9, 12)}}},
      {"events that draw nothing", {{Eyes(11, 11)}, {}, {Eyes(11, 11)}, {}, {Eyes(12, 11)}}},
      {"more circles than it keeps", {{Rings(11)}, {Rings(11)}, {Rings(9)}, {Rings(11)}}},
      {"the same circles in another order",
       {{{{20, 20, 5, 0xAA}, {22, 20, 5, 0xBB}}}, {{{22, 20, 5, 0xBB}, {20, 20, 5, 0xAA}}}}},
      {"off the edge", {{{{-2, 3, 6, 0xAA}, {39.5f, 39, 6, 0xBB}}}, {{{-2, 3, 6, 0xAA}}}}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    Pixels picture, next, screen, expected;
    picture.raster.Set(11, 12, 0xABCDEF);
    next.raster.CopyFrom(picture.raster, kAll);
    screen.raster.CopyFrom(picture.raster, kAll);
    expected.raster.CopyFrom(picture.raster, kAll);
    host::Frame frame(next.raster);
    for (std::size_t e = 0; e < script.events.size(); ++e) {
      SCOPED_TRACE(e);
      const Event& event = script.events[e];
      if (!event.repaint.Empty()) {
        frame.Restore(picture.raster, event.repaint);
        screen.raster.CopyFrom(next.raster, event.repaint);  // the repaint's own copy
        expected.raster.CopyFrom(picture.raster, event.repaint);
      }
      for (const Circle& c : event.circles) {
        frame.Circle(c.cx, c.cy, c.radius, c.colour, c.colour);
        expected.raster.Circle(c.cx, c.cy, c.radius, c.colour, c.colour);
      }
      const host::PixelBox changed = frame.Changes();
      ASSERT_TRUE(next == expected);
      screen.raster.CopyFrom(next.raster, changed);
      ASSERT_TRUE(screen == expected);
    }
  }
}

TEST(Frame, AMovedPupilChangesOnlyThePixelsItLeftAndTook) {
  Pixels next;
  host::Frame frame(next.raster);
  for (const Circle& c : Eyes(10, 12)) frame.Circle(c.cx, c.cy, c.radius, c.colour, c.colour);
  frame.Changes();
  for (const Circle& c : Eyes(11, 12)) frame.Circle(c.cx, c.cy, c.radius, c.colour, c.colour);
  const host::PixelBox changed = frame.Changes();
  // Both pupils moved one pixel right: from x 8..12 and 26..30 to 9..13 and 27..31.
  EXPECT_EQ((std::vector<int>{changed.left, changed.top, changed.right, changed.bottom}),
            (std::vector<int>{8, 10, 32, 15}));
}

TEST(Frame, ACopyThatFailedGoesOutAgain) {
  Pixels next;
  host::Frame frame(next.raster);
  frame.Circle(5, 5, 2, 0xAA, 0xAA);
  const host::PixelBox changed = frame.Changes();
  ASSERT_FALSE(changed.Empty());
  frame.NotShown(changed);
  frame.Circle(5, 5, 2, 0xAA, 0xAA);  // the same circle: not drawn again
  const host::PixelBox again = frame.Changes();
  EXPECT_EQ((std::vector<int>{again.left, again.top, again.right, again.bottom}),
            (std::vector<int>{changed.left, changed.top, changed.right, changed.bottom}));
  frame.Circle(5, 5, 2, 0xAA, 0xAA);
  EXPECT_TRUE(frame.Changes().Empty());
}

// The screen loses the eyes without a repaint being announced; with the
// pointer still the frame has nothing new to show, yet the eyes are back on
// the screen within a second of ticks.
TEST(Frame, ASpoiledScreenHealsWithinASecondOfTicks) {
  Pixels next, screen, expected;
  host::Frame frame(next.raster);
  // A tick as the hosts raise one: a refresh that is due goes out before
  // the handler draws, the changes after it.
  const auto tick = [&] {
    host::PixelBox shown = frame.DueRefresh();
    screen.raster.CopyFrom(next.raster, shown);
    for (const Circle& c : Eyes(10, 12)) frame.Circle(c.cx, c.cy, c.radius, c.colour, c.colour);
    const host::PixelBox changed = frame.Changes();
    screen.raster.CopyFrom(next.raster, changed);
    shown.Include(changed);
    return shown;
  };
  tick();
  expected.raster.CopyFrom(screen.raster, kAll);
  for (std::int32_t y = 0; y < kSize; ++y)
    for (std::int32_t x = 0; x < kSize; ++x) screen.raster.Set(x, y, 0xFF0000);
  int ticks = 1;
  while (ticks <= 20 && tick().Empty()) ++ticks;
  // The first tick counts too: the 14th that drew sends the eyes out again,
  // 14 ticks of 70 ms, within a second.
  EXPECT_EQ(ticks, 14);
  // Both whites and both pupils went out, and nothing else.
  const host::PixelBox eyes{4, 6, 35, 19};
  Pixels healed;
  healed.raster.Fill(0xFF0000);
  healed.raster.CopyFrom(expected.raster, eyes);
  EXPECT_TRUE(screen == healed);
  EXPECT_TRUE(tick().Empty());
}

TEST(Frame, ACircleThatCantBeDrawnFailsAtOnceAndIsNotKept) {
  Pixels next;
  host::Frame frame(next.raster);
  for (const Circle c : {Circle{NAN, 5, 2, 0}, Circle{5, INFINITY, 2, 0}, Circle{5, 5, -1, 0},
                         Circle{5, 5, NAN, 0}}) {
    EXPECT_THROW(frame.Circle(c.cx, c.cy, c.radius, 0xAA, 0xAA), language::Failure);
  }
  EXPECT_TRUE(frame.Changes().Empty());
}

}  // namespace
