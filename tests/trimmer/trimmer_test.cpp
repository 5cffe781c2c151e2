/*
 * Runs cTrimmer against a fake window and a fake Windows API that record what they are asked to
 * do. The small tests draw a picture from text, call TrimForm and compare three records: the
 * rectangles it made, the region the window ends up with, and the order of calls. Other tests make
 * a step fail and check that no region handle is left over. The last test shapes a window from the
 * shipped face picture and holds the outline to fixed figures.
 */
#include "trimmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bitmap_file.h"
#include "failure.h"
#include "fake_host.h"
#include "fake_winapi.h"
#include "mouse_watch.h"

namespace {

using app::cTrimmer;
using testing_support::FakeWinApi;
using testing_support::FakeWindow;
using testing_support::PixelSet;

// Right and bottom are exclusive, so the single pixel (2, 1) is {2, 1, 3, 2}.
struct Rect {
  int left, top, right, bottom;
  bool operator==(const Rect&) const = default;
};

// A window whose image is drawn from rows of text: '.' key colour (the
// colour of the top-left pixel), '#' a face colour, '+' one step off black.
// Its unit is twips, which the shaping is to restore.
struct Fixture {
  // The window goes on writing to this log after construction, so the log is declared first and
  // destroyed last.
  std::vector<std::string> log;
  FakeWinApi api;
  std::unique_ptr<FakeWindow> window;

  explicit Fixture(const std::vector<std::string>& rows, bool picture = true) {
    host::WindowSettings settings{};
    // 15 twips make one pixel: three columns give 45 twips. The width comes from the first row
    // alone, so all rows must be equally long.
    settings.clientWidthTwips = static_cast<float>(rows[0].size() * 15);
    settings.clientHeightTwips = static_cast<float>(rows.size() * 15);
    settings.scaleMode = host::kUnitTwips;
    settings.pictureResource = picture ? 1 : 0;
    window = std::make_unique<FakeWindow>(log, settings, 15);
    for (std::size_t y = 0; y < rows.size(); ++y)
      for (std::size_t x = 0; x < rows[y].size(); ++x) {
        const char c = rows[y][x];
        window->image().Set(static_cast<int>(x), static_cast<int>(y),
                            c == '.'   ? 0x000000
                            : c == '+' ? 0x000001
                                       : 0x80C0FF);
      }
    window->Repaint();
  }

  // Keeps the order of creation, so comparing the result also pins the scan order: top to bottom,
  // then left to right.
  std::vector<Rect> Rectangles() const {
    std::vector<Rect> out;
    for (const winapi::RECT& r : api.rectangles) out.push_back({r.left, r.top, r.right, r.bottom});
    return out;
  }
  // Takes the expected pixels straight from the text, independently of the rectangles, so a region
  // combined wrongly from correct rectangles still fails.
  PixelSet Pixels(const std::vector<std::string>& rows) const {
    PixelSet set;
    for (std::size_t y = 0; y < rows.size(); ++y)
      for (std::size_t x = 0; x < rows[y].size(); ++x)
        if (rows[y][x] != '.') set.insert({static_cast<int>(x), static_cast<int>(y)});
    return set;
  }
};

TEST(TrimForm, KeepsExactlyThePixelsThatDifferFromTheKeyColour) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<Rect> rectangles;
  };
  // Each run of face pixels in a row gives one rectangle, one row high. In ".##" the run covers
  // columns 1 and 2 and becomes {1, 0, 3, 1}. Equal runs in neighbouring rows are not merged.
  const Case cases[] = {
      {"key colour only at (0, 0)", {".##", "###"}, {{1, 0, 3, 1}, {0, 1, 3, 2}}},
      {"a row all key colour", {"...", ".#.", "..."}, {{1, 1, 2, 2}}},
      {"a run reaching the right edge", {"..##", "...#"}, {{2, 0, 4, 1}, {3, 1, 4, 2}}},
      {"a one-pixel run", {"....", "..#.", "...."}, {{2, 1, 3, 2}}},
      {"a hole",
       {".....", ".###.", ".#.#.", ".###.", "....."},
       {{1, 1, 4, 2}, {1, 2, 2, 3}, {3, 2, 4, 3}, {1, 3, 4, 4}}},
      {"one step off the key colour",
       {"..+..", "+...+"},
       {{2, 0, 3, 1}, {0, 1, 1, 2}, {4, 1, 5, 2}}},
      {"all key colour", {"...", "..."}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.rows);
    cTrimmer trimmer(f.api);
    trimmer.TrimForm(*f.window);
    EXPECT_EQ(f.Rectangles(), c.rectangles);
    // Holds for the all-key-colour case too: the window then has an empty region, which is not the
    // same as having none.
    EXPECT_TRUE(f.api.windowHasRegion);
    EXPECT_EQ(f.api.windowRegion, f.Pixels(c.rows));
    EXPECT_TRUE(f.api.regions.empty()) << "every other region is deleted";
    EXPECT_EQ(f.window->ScaleMode(), host::kUnitTwips);
    EXPECT_FALSE(f.window->AutoRedraw());
    // Once SetWindowRgn succeeds, the system owns the region, so the handle must not be used or
    // deleted afterwards.
    EXPECT_EQ(f.api.calls.back(), "SetWindowRgn 16962 -1");
  }
}

TEST(TrimForm, ReadsInPixelsWithThePersistentImageOnAndRestoresBoth) {
  Fixture f({".#", "##"});
  cTrimmer trimmer(f.api);
  trimmer.TrimForm(*f.window);
  // The two settings are undone in the reverse of the order in which they were made.
  EXPECT_EQ(f.log, (std::vector<std::string>{"SetAutoRedraw 1", "SetScaleMode 3", "SetScaleMode 1",
                                             "SetAutoRedraw 0"}));
  EXPECT_EQ(f.window->pointReads, 1 + 4);  // the key colour, then every pixel
}

TEST(TrimForm, AWindowWithoutAPictureIsLeftAsItIs) {
  Fixture f({".#", "##"}, false);
  cTrimmer trimmer(f.api);
  trimmer.TrimForm(*f.window);
  EXPECT_TRUE(f.log.empty());
  EXPECT_TRUE(f.api.calls.empty());
  EXPECT_EQ(f.api.regionsCreated, 0);
  // The handle stays zero because no region was ever created.
  EXPECT_EQ(trimmer.hRgn, 0u);
}

TEST(TrimForm, AClientAreaWithoutRowsGivesTheEmptyRegion) {
  Fixture f({".#", "##"});
  // The width stays valid, so only the row scan is empty.
  f.window->scaleHeightOverride = 0;  // last row -1
  cTrimmer trimmer(f.api);
  trimmer.TrimForm(*f.window);
  EXPECT_TRUE(f.api.windowHasRegion);
  EXPECT_TRUE(f.api.windowRegion.empty());
  EXPECT_EQ(f.window->pointReads, 1);  // only the key colour
}

TEST(TrimForm, ClientSizesAreRoundedHalfToEven) {
  Fixture f({"....", ".##.", ".##.", "...."});
  f.window->scaleWidthOverride = 2.5f;   // last column round(1.5) = 2
  f.window->scaleHeightOverride = 3.5f;  // last row round(2.5) = 2
  cTrimmer trimmer(f.api);
  trimmer.TrimForm(*f.window);
  // Columns 0 to 2 and rows 0 to 2 are read. Rounding 2.5 up to 3 would add a fourth row and give
  // 13 reads instead of 10.
  EXPECT_EQ(f.window->pointReads, 1 + 3 * 3);
  EXPECT_EQ(f.Rectangles(), (std::vector<Rect>{{1, 1, 3, 2}, {1, 2, 3, 3}}));
}

TEST(TrimForm, ARefusedRegionIsDeletedAndTheWindowStaysRectangular) {
  Fixture f({".#", "##"});
  // Zero is how SetWindowRgn reports failure. Ownership then stays with the caller, who has to
  // delete the region.
  f.api.setWindowRgnResult = 0;
  cTrimmer trimmer(f.api);
  trimmer.TrimForm(*f.window);
  EXPECT_FALSE(f.api.windowHasRegion);
  EXPECT_TRUE(f.api.regions.empty());
}

TEST(TrimForm, AFailurePartWayEndsTheShapingWithoutLeakingTheRegion) {
  struct Case {
    const char* name;
    // Left empty, the window keeps the width the fixture gave it.
    std::optional<float> scaleWidth;
    long pointReadsBeforeFailure;
  };
  for (const Case& c : {Case{"a width that does not fit 32 bits", 5e9f, -1},
                        Case{"a width that is not a number", NAN, -1},
                        Case{"a failing pixel read", std::nullopt, 5}}) {
    SCOPED_TRACE(c.name);
    Fixture f({".##", "###", "###"});
    f.window->scaleWidthOverride = c.scaleWidth;
    // Five reads cover the key colour and four of the nine pixels, so that failure lands in the
    // middle of the scan.
    f.window->pointReadsBeforeFailure = c.pointReadsBeforeFailure;
    cTrimmer trimmer(f.api);
    EXPECT_THROW(trimmer.TrimForm(*f.window), language::Failure);
    EXPECT_FALSE(f.api.windowHasRegion);
    EXPECT_TRUE(f.api.regions.empty()) << "the unfinished region is deleted";
    // Unit and persistent image stay as the shaping set them.
    EXPECT_EQ(f.window->ScaleMode(), host::kUnitPixels);
    EXPECT_TRUE(f.window->AutoRedraw());
  }
}

TEST(GrabForm, HandsTheMoveToTheWindowManager) {
  Fixture f({".#"});
  cTrimmer trimmer(f.api);
  trimmer.GrabForm(*f.window);
  // The capture has to be released before the message is sent, or mouse input would keep going to
  // the window that holds it.
  EXPECT_EQ(f.api.calls,
            (std::vector<std::string>{"ReleaseCapture", "SendMessageA 16962 161 2 0"}));
}

}  // namespace

namespace {

// The shipped face picture's own figures; the window's outline is exactly these.
TEST(TrimForm, TheFacePictureGivesItsKnownOutline) {
  const testing_support::Bitmap face = testing_support::ReadBitmap(FACE_BMP_PATH);
  // Stops the test at once on a wrong size, since the figures below hold only for this one.
  ASSERT_EQ(face.width, 173);
  ASSERT_EQ(face.height, 250);
  EXPECT_EQ(face.At(0, 0), 0u) << "the key colour is black";
  std::vector<std::string> log;
  FakeWinApi api;
  FakeWindow window(log, app::kMouseWatchSettings, 15);
  for (int y = 0; y < face.height; ++y)
    for (int x = 0; x < face.width; ++x) window.image().Set(x, y, face.At(x, y));
  window.Repaint();
  cTrimmer trimmer(api);
  trimmer.TrimForm(window);

  // Rows 2 to 247 are 246 rows with one run each, and the notch in row 113 adds one more.
  EXPECT_EQ(api.rectangles.size(), 247u);
  std::map<int, std::vector<Rect>> byRow;
  for (const winapi::RECT& r : api.rectangles)
    byRow[r.top].push_back({r.left, r.top, r.right, r.bottom});
  // Uses count because operator[] would insert an empty entry for a missing row.
  for (const int blank : {0, 1, 248, 249}) EXPECT_EQ(byRow.count(blank), 0u) << blank;
  // The notch where the top of the right ear stands off the head.
  EXPECT_EQ(byRow[113], (std::vector<Rect>{{7, 113, 160, 114}, {162, 113, 168, 114}}));
  for (int y = 2; y <= 247; ++y) {
    if (y == 113) continue;
    EXPECT_EQ(byRow[y].size(), 1u) << "row " << y;
  }
  // The same figure as kFacePixels in make_artwork.cpp, to which drawFace tunes the jaw; the two
  // must change together.
  EXPECT_EQ(api.windowRegion.size(), 29334u);
  // Starts outside the picture on every side, so the first pixel replaces all four values.
  int left = 173, top = 250, right = -1, bottom = -1;
  for (const auto& [x, y] : api.windowRegion) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  // These bounds are inclusive, unlike those of Rect: the last face column is 170, where a
  // rectangle would end at 171.
  EXPECT_EQ((std::array{left, top, right, bottom}), (std::array{3, 2, 170, 247}));
}

}  // namespace
