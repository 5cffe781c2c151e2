// The drawing every host's window shares: units, the persistent image, and
// what reaches the screen.
#include "canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "failure.h"

namespace {

host::WindowSettings Settings(float widthTwips, float heightTwips, std::int16_t unit) {
  host::WindowSettings settings{};
  settings.clientWidthTwips = widthTwips;
  settings.clientHeightTwips = heightTwips;
  settings.leftTwips = 1380;
  settings.topTwips = 2235;
  settings.scaleMode = unit;
  settings.fillColor = 0x00FFFFC0;
  return settings;
}

class TestCanvas final : public host::Canvas {
 public:
  TestCanvas(const host::WindowSettings& settings, double twipsPerPixel)
      : TestCanvas(settings, twipsPerPixel, twipsPerPixel) {}
  TestCanvas(const host::WindowSettings& settings, double twipsPerPixelX, double twipsPerPixelY)
      : Canvas(settings, twipsPerPixelX, twipsPerPixelY),
        image_(Size(), 0x00FFFFFF),
        next_(Size()) {
    image_[5] = 0x00123456;  // pixel (5, 0)
    UsePixels(host::Raster(image_.data(), ClientWidth(), ClientHeight()),
              host::Raster(next_.data(), ClientWidth(), ClientHeight()), true);
    SetAlive(true);
  }
  void Gone() { SetAlive(false); }
  using Canvas::PressAt;
  std::int32_t width() const { return ClientWidth(); }
  std::int32_t height() const { return ClientHeight(); }
  std::int32_t createdLeft() const { return CreatedLeft(); }
  host::PixelBox EndEvent() { return Drawing().Changes(); }
  std::uint32_t ImagePixel(std::int32_t x, std::int32_t y) { return Image().Get(x, y); }
  std::uint32_t NextPixel(std::int32_t x, std::int32_t y) { return Next().Get(x, y); }
  void PutGathered() { PutInvalidated(gathered); }
  template <class Handler>
  void RaiseEvent(Handler&& handler) {
    Raise(handler);
  }

  std::vector<host::PixelBox> invalidated;
  host::PixelBox gathered;
  winapi::RECT placed{100, 200, 273, 450};
  std::vector<std::vector<int>> moves;
  std::vector<host::PixelBox> puts;

  winapi::WindowHandle Handle() override { return 1; }
  void Show() override {}

 protected:
  winapi::RECT PlacedAt() override { return placed; }
  void MoveTo(std::int32_t left, std::int32_t top) override {
    moves.push_back({left, top});
    placed = {left, top, left + ClientWidth(), top + ClientHeight()};
  }
  void Invalidate(const host::PixelBox& box) override {
    invalidated.push_back(box);
    gathered.Include(box);
  }
  void Put(const host::PixelBox& box) override { puts.push_back(box); }

 private:
  std::size_t Size() const {
    return static_cast<std::size_t>(ClientWidth()) * static_cast<std::size_t>(ClientHeight());
  }
  std::vector<std::uint32_t> image_, next_;
};

TEST(Canvas, TheClientAreaIsTheTwipsAtTheDisplaysPixelSize) {
  struct Case {
    double twipsPerPixel;
    std::int32_t width, height, left;
  };
  // 2595 / 12 = 216.25; 3750 / 12 = 312.5, a half to the even neighbour.
  for (const Case c : {Case{15, 173, 250, 92}, Case{12, 216, 312, 115}, Case{10, 260, 375, 138}}) {
    TestCanvas canvas(Settings(2595, 3750, host::kUnitPixels), c.twipsPerPixel);
    EXPECT_EQ(canvas.width(), c.width);
    EXPECT_EQ(canvas.height(), c.height);
    EXPECT_EQ(canvas.createdLeft(), c.left);
  }
  EXPECT_THROW(TestCanvas(Settings(2595, 3750, 0), 15), language::Failure);
  EXPECT_THROW(TestCanvas(Settings(0, 3750, host::kUnitPixels), 15), language::Failure);
}

TEST(Canvas, PlacesTheWindowInTwipsOneCoordinateAtATime) {
  TestCanvas canvas(Settings(2595, 3750, host::kUnitPixels), 12);
  EXPECT_EQ(canvas.Left(), 1200);
  EXPECT_EQ(canvas.Top(), 2400);
  EXPECT_EQ(canvas.Width(), 173 * 12);
  canvas.SetTop(-30);  // -2.5 pixels: the even neighbour
  canvas.SetLeft(450);
  EXPECT_EQ(canvas.moves, (std::vector<std::vector<int>>{{100, -2}, {38, -2}}));
  // Beyond what a window position holds: nothing moves.
  EXPECT_THROW(canvas.SetTop(32768 * 12), language::Failure);
  EXPECT_THROW(canvas.SetLeft(-3e38f), language::Failure);
  EXPECT_EQ(canvas.moves.size(), 2u);
}

TEST(Canvas, ReadsAndDrawsInTheCurrentUnit) {
  TestCanvas canvas(Settings(2595, 3750, host::kUnitPixels), 15);
  EXPECT_EQ(canvas.ScaleWidth(), 173);
  EXPECT_EQ(canvas.Point(5, 0), 0x00563412u);  // colour values are 0x00BBGGRR
  canvas.SetScaleMode(host::kUnitTwips);
  EXPECT_EQ(canvas.ScaleWidth(), 2595);
  EXPECT_EQ(canvas.ScaleHeight(), 3750);
  EXPECT_EQ(canvas.Point(75, 0), 0x00563412u);
  EXPECT_THROW(canvas.SetScaleMode(2), language::Failure);
  EXPECT_EQ(canvas.ScaleMode(), host::kUnitTwips);
  // A circle of 3 pixels at (10, 10), given in twips, in the fill colour.
  canvas.SetFillColor(0x000000FF);
  canvas.Circle(150, 150, 45, 0x000000FF);
  EXPECT_EQ(canvas.ImagePixel(10, 10), 0x00FFFFFFu);  // the persistent image is off
  const host::PixelBox changed = canvas.EndEvent();
  EXPECT_EQ((std::vector<int>{changed.left, changed.top, changed.right, changed.bottom}),
            (std::vector<int>{7, 7, 14, 14}));
}

// Both hosts tell MouseDown where a press was in the window's current unit,
// from the pixel it was at.
TEST(Canvas, APressIsToldInTheCurrentUnit) {
  struct Case {
    double twipsPerPixelX, twipsPerPixelY;
    std::int16_t unit;
    std::int32_t x, y;
    float unitX, unitY;
  };
  const Case cases[] = {
      {15, 15, host::kUnitTwips, 10, 20, 150, 300},
      // 100 dots per inch: multiplied in double and rounded once (in single
      // precision 3 x 14.4 is 43.199997).
      {14.4, 14.4, host::kUnitTwips, 3, 5, 43.2f, 72},
      {12, 20, host::kUnitTwips, 10, 20, 120, 400},  // each axis at its own size
      {14.4, 14.4, host::kUnitPixels, 3, 5, 3, 5},
      {12, 20, host::kUnitPixels, 172, 249, 172, 249},
  };
  for (const Case& c : cases) {
    TestCanvas canvas(Settings(2595, 3750, host::kUnitPixels), c.twipsPerPixelX, c.twipsPerPixelY);
    canvas.SetScaleMode(c.unit);
    const auto at = canvas.PressAt(c.x, c.y);
    EXPECT_EQ(at.x, c.unitX) << c.twipsPerPixelX << " " << c.unit << " " << c.x;
    EXPECT_EQ(at.y, c.unitY) << c.twipsPerPixelY << " " << c.unit << " " << c.y;
  }
}

TEST(Canvas, WithThePersistentImageOnDrawingGoesToTheImageAndAsksForARepaint) {
  TestCanvas canvas(Settings(2595, 3750, host::kUnitPixels), 15);
  canvas.SetAutoRedraw(true);
  canvas.SetFillColor(0x00000000);
  canvas.Circle(20, 30, 2, 0x00000000);
  EXPECT_EQ(canvas.ImagePixel(20, 30), 0u);
  ASSERT_EQ(canvas.invalidated.size(), 1u);
  const host::PixelBox& box = canvas.invalidated.front();
  EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}),
            (std::vector<int>{18, 28, 23, 33}));
  EXPECT_TRUE(canvas.EndEvent().Empty());
}

// Where nothing repaints the screen from the image, what was drawn into the
// image goes out once, as the image has it.
TEST(Canvas, BoxesDrawnIntoTheImageGoOutOnceAsTheImageHasThem) {
  TestCanvas canvas(Settings(2595, 3750, host::kUnitPixels), 15);
  canvas.SetAutoRedraw(true);
  canvas.SetFillColor(0x00000000);
  canvas.Circle(20, 30, 2, 0x00000000);
  canvas.Circle(60, 90, 2, 0x00000000);
  canvas.PutGathered();
  ASSERT_EQ(canvas.puts.size(), 1u);
  const host::PixelBox& box = canvas.puts.front();
  EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}),
            (std::vector<int>{18, 28, 63, 93}));
  EXPECT_EQ(canvas.NextPixel(20, 30), 0u);
  EXPECT_EQ(canvas.NextPixel(60, 90), 0u);
  canvas.PutGathered();
  EXPECT_EQ(canvas.puts.size(), 1u);
}

// A coordinate in pixels names the nearest pixel, a half going to the even
// one; whole numbers, as the outline is read with, take a shorter way there.
TEST(Canvas, APixelCoordinateRoundsHalfToEven) {
  TestCanvas canvas(Settings(2595, 3750, host::kUnitPixels), 15);
  constexpr std::uint32_t kMarked = 0x00563412u;  // pixel (5, 0)
  constexpr std::uint32_t kWhite = 0x00FFFFFFu;
  struct Case {
    float x;
    std::uint32_t colour;
  };
  for (const Case& c :
       {Case{5, kMarked}, Case{4.5f, kWhite}, Case{5.5f, kWhite}, Case{4.5001f, kMarked},
        Case{5.4999f, kMarked}, Case{-0.0f, kWhite}, Case{-1, 0xFFFFFFFFu}, Case{173, 0xFFFFFFFFu},
        Case{-2147483648.0f, 0xFFFFFFFFu}}) {
    EXPECT_EQ(canvas.Point(c.x, 0), c.colour) << c.x;
  }
  for (const float x : {2147483648.0f, 1e10f, -3e9f, std::nanf(""), INFINITY}) {
    EXPECT_THROW(canvas.Point(x, 0), language::Failure) << x;
  }
}

// In twips a coordinate names the nearest pixel too, each axis at its own
// pixel size, a half going to the even pixel.
TEST(Canvas, ATwipsCoordinateNamesTheNearestPixel) {
  constexpr std::uint32_t kMarked = 0x00563412u;  // pixel (5, 0)
  constexpr std::uint32_t kWhite = 0x00FFFFFFu;
  struct Case {
    double twipsPerPixelX, twipsPerPixelY;
    float x, y;
    std::uint32_t colour;
  };
  const Case cases[] = {
      {15, 15, 75, 0, kMarked},     // pixel (5, 0) itself
      {15, 15, 68, 0, kMarked},     // 4.53: up to 5
      {15, 15, 67, 0, kWhite},      // 4.47: down to 4
      {15, 15, 82, 0, kMarked},     // 5.47: down to 5
      {15, 15, 83, 0, kWhite},      // 5.53: up to 6
      {15, 15, 67.5f, 0, kWhite},   // 4.5: the even 4
      {15, 15, 82.5f, 0, kWhite},   // 5.5: the even 6
      {15, 15, 75, 7, kMarked},     // row 0.47: 0
      {15, 15, 75, 8, kWhite},      // row 0.53: 1
      {12, 20, 55, 0, kMarked},     // 4.58 at 12 twips a pixel: 5
      {12, 20, 60, 9, kMarked},     // (5, 0.45); the other way round (3, 0.75)
      {12, 20, 65, 10, kMarked},    // (5.42, 0.5): row 0, the even one
      {12, 20, 65, 10.5f, kWhite},  // row 0.525: 1
  };
  for (const Case& c : cases) {
    TestCanvas canvas(Settings(2595, 3750, host::kUnitPixels), c.twipsPerPixelX, c.twipsPerPixelY);
    canvas.SetScaleMode(host::kUnitTwips);
    EXPECT_EQ(canvas.Point(c.x, c.y), c.colour)
        << c.twipsPerPixelX << " " << c.twipsPerPixelY << " (" << c.x << ", " << c.y << ")";
  }
}

TEST(Canvas, AGoneWindowNeitherReadsNorDraws) {
  TestCanvas canvas(Settings(2595, 3750, host::kUnitPixels), 15);
  canvas.Gone();
  EXPECT_THROW(canvas.Point(1, 1), language::Failure);
  EXPECT_THROW(canvas.Circle(5, 5, 2, 0), language::Failure);
  EXPECT_TRUE(canvas.EndEvent().Empty());
}

// Both hosts raise their events so: what the handler drew goes out once it
// returns, in one put, and a failure it lets through is dropped on the way.
TEST(Canvas, AnEventsDrawingGoesOutWhenItsHandlerIsOverHoweverItEnds) {
  enum class Ends { kReturning, kFailing, kOutOfMemory };
  struct Case {
    const char* name;
    bool draws;
    Ends ends;
    bool gone;
    bool shown;
  };
  const Case cases[] = {
      {"draws", true, Ends::kReturning, false, true},
      {"draws, then fails", true, Ends::kFailing, false, true},
      {"draws, then runs out of memory", true, Ends::kOutOfMemory, false, true},
      {"draws nothing", false, Ends::kReturning, false, false},
      {"fails without drawing", false, Ends::kFailing, false, false},
      {"its window is gone, so drawing fails", true, Ends::kReturning, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestCanvas canvas(Settings(2595, 3750, host::kUnitPixels), 15);
    if (c.gone) canvas.Gone();
    canvas.RaiseEvent([&] {
      if (c.draws) canvas.Circle(10, 10, 3, 0);
      EXPECT_TRUE(canvas.puts.empty());  // nothing goes out while it runs
      if (c.ends == Ends::kFailing) language::Fail("test failure");
      if (c.ends == Ends::kOutOfMemory) throw std::bad_alloc();
    });
    using Boxes = std::vector<std::vector<int>>;
    Boxes puts;
    for (const host::PixelBox& b : canvas.puts) puts.push_back({b.left, b.top, b.right, b.bottom});
    EXPECT_EQ(puts, (c.shown ? Boxes{{7, 7, 14, 14}} : Boxes{}));
  }
}

}  // namespace
