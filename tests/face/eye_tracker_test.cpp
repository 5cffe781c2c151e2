/*
 * Runs single ticks of the eye tracker on the host and Windows doubles, and checks both the
 * numbers left in the face's members and the circles drawn. Tick sets a window rectangle and a
 * pointer, both in screen coordinates, calls EyeTracker once and ends the event. The eyes are
 * measured on the screen but drawn relative to the window, at (59, 133) and (116, 132). The
 * members live on from tick to tick, so some tests run a good tick first and then check which
 * values a failing one leaves in place.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "fake_host.h"
#include "fake_winapi.h"
#include "mouse_watch.h"
#include "program.h"

namespace {

using testing_support::CircleCall;
using testing_support::FakeHost;
using testing_support::FakeWinApi;
using testing_support::FakeWindow;

constexpr host::Colour kWhite = 0x00FFF8F8;

struct EyeTrackerTest : ::testing::Test {
  // The order of these members matters: host and api must exist before program is built on them,
  // and the fMouseWatch() call that binds face comes before *host.window is dereferenced.
  FakeHost host;
  FakeWinApi api;
  app::Program program{host, api};
  app::fMouseWatch& face = program.fMouseWatch();
  FakeWindow& window = *host.window;

  void Tick(winapi::RECT rect, winapi::POINT pointer) {
    api.windowRect = rect;
    api.cursorPos = pointer;
    // Emptied first, so that the list holds this tick's circles alone.
    window.circles.clear();
    face.EyeTracker();
    window.EndEvent();
  }
};

TEST_F(EyeTrackerTest, PupilsMoveThreePixelsTowardsThePointer) {
  using Spot = std::array<float, 2>;
  // A pupil's centre lies 3 pixels from its eye's centre towards the
  // pointer: the second pupil looks up at a pointer straight above the
  // first eye, to about (114.81, 129.25).
  struct Case {
    const char* name;
    winapi::RECT rect;
    winapi::POINT pointer;
    // The direction is (eye - pointer) / distance, so it points away from the pointer, and the
    // pupil lies at eye - 3 * direction. One pixel right of the first eye, (59 - 60) / 1 = -1
    // gives x = 59 + 3 = 62.
    double dist1, dir1x, dir1y;
    Spot pupil1;
    double dist2;
    Spot pupil2;
  };
  // With the pointer on an eye's centre the distance is expected to be 1, not 0: the division then
  // gives a direction of 0 and the pupil stays in the middle.
  const Case cases[] = {
      {"on the first eye's centre",
       {0, 0, 173, 250},
       {59, 133},
       1,
       0,
       0,
       {59, 133},
       57.0087712549569,
       {113.000458f, 132.052628f}},
      {"on the second eye's centre",
       {0, 0, 173, 250},
       {116, 132},
       57.0087712549569,  // from (59, 133) to (116, 132)
       -0.9998461420100133,
       0.017541160386140585,
       {61.9995384f, 132.947372f},
       1,
       {116, 132}},
      {"one pixel right of the first",
       {0, 0, 173, 250},
       {60, 133},
       1,
       -1,
       0,
       {62, 133},
       56.00892785976178,
       {113.000481f, 132.053558f}},
      {"straight above on the top edge",
       {400, 300, 573, 550},
       {459, 300},
       133,
       0,
       1,
       {59, 130},
       143.7810835958611,
       {114.810692f, 129.245819f}},
      {"far away on the same row",
       {0, 0, 173, 250},
       {100000, 133},
       100000 - 59,
       -1,
       0,
       {62, 133},
       99884.0000050058,
       {119, 132.000031f}},
      {"far left, negative coordinates",
       {-1000, -400, -827, -150},
       {-2000000, -267},
       2000000 - 941,
       1,
       0,
       {56, 133},
       1999116.00000025,
       {113, 132}},
      {"left of the primary monitor, inside the white",
       {-1920, 200, -1747, 450},
       {-1861, 331},
       2,
       0,
       1,
       {59, 130},
       57.0087712549569,
       {113.000458f, 131.947372f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tick(c.rect, c.pointer);
    EXPECT_EQ(face.WindowRect.left, c.rect.left);
    EXPECT_EQ(face.Eye1.x, c.rect.left + 59);
    EXPECT_EQ(face.Eye1.y, c.rect.top + 133);
    EXPECT_EQ(face.Eye2.x, c.rect.left + 116);
    EXPECT_EQ(face.Eye2.y, c.rect.top + 132);
    EXPECT_DOUBLE_EQ(face.Dist1, c.dist1);
    EXPECT_DOUBLE_EQ(face.Dir1X, c.dir1x);
    EXPECT_DOUBLE_EQ(face.Dir1Y, c.dir1y);
    EXPECT_DOUBLE_EQ(face.Dist2, c.dist2);
    // An ASSERT, since the indexing below needs four circles. Both whites come before the pupils,
    // which would otherwise be covered.
    ASSERT_EQ(window.circles.size(), 4u);
    EXPECT_EQ(window.circles[0], (CircleCall{59, 133, 6, kWhite, kWhite}));
    EXPECT_EQ(window.circles[1], (CircleCall{116, 132, 6, kWhite, kWhite}));
    for (std::size_t eye = 0; eye < 2; ++eye) {
      SCOPED_TRACE(eye == 0 ? "first pupil" : "second pupil");
      const CircleCall& pupil = window.circles[2 + eye];
      const Spot& want = eye == 0 ? c.pupil1 : c.pupil2;
      EXPECT_FLOAT_EQ(pupil.x, want[0]);
      EXPECT_FLOAT_EQ(pupil.y, want[1]);
      EXPECT_EQ(pupil.radius, 3);
      EXPECT_EQ(pupil.fill, 0u);
    }
  }
}

TEST_F(EyeTrackerTest, TheNextTickMeasuresFromTheMovedWindow) {
  Tick({0, 0, 173, 250}, {59, 0});
  EXPECT_FLOAT_EQ(window.circles[2].y, 130);
  Tick({0, 200, 173, 450}, {59, 0});  // the pointer is now above by 333
  EXPECT_EQ(face.Eye1.y, 333);
  EXPECT_DOUBLE_EQ(face.Dist1, 333);
  EXPECT_FLOAT_EQ(window.circles[2].y, 130);
  // The eye is now at y = -500 + 133 = -367, so the direction is -1 and the pupil goes to 133 + 3
  // = 136.
  Tick({0, -500, 173, -250}, {59, 0});  // and now below
  EXPECT_FLOAT_EQ(window.circles[2].y, 136);
}

TEST_F(EyeTrackerTest, AnOverflowingStepKeepsItsMemberAndTheRestGoesOn) {
  // Leaves the values that the next tick keeps: Eye2.x = 116, Dist1 = 1 and Dir1X = -1.
  Tick({0, 0, 173, 250}, {60, 133});
  // Eye2's x overflows; the first eye's x difference with the pointer too.
  Tick({INT_MAX - 80, 0, INT_MAX, 250}, {-100, 140});
  // INT_MAX - 80 + 59 still fits, but adding 116 instead passes INT_MAX by 36, and the difference
  // INT_MAX - 21 + 100 passes it by 79.
  EXPECT_EQ(face.Eye1.x, INT_MAX - 21);
  EXPECT_EQ(face.Eye2.x, 116);  // kept
  EXPECT_EQ(face.Eye2.y, 132);
  EXPECT_DOUBLE_EQ(face.Dist1, 1);                   // kept: the difference overflowed
  EXPECT_DOUBLE_EQ(face.Dir1X, -1);                  // kept
  EXPECT_DOUBLE_EQ(face.Dir1Y, -7.0);                // (133 - 140) / the kept distance 1
  EXPECT_DOUBLE_EQ(face.Dist2, 216.14809737770074);  // from the kept x 116: (216, 8) away
  ASSERT_EQ(window.circles.size(), 4u);
  EXPECT_FLOAT_EQ(window.circles[2].x, 62);
  // 133 - 3 * -7 = 154: with a kept distance the direction is no longer of length 1, so the pupil
  // may leave the white.
  EXPECT_FLOAT_EQ(window.circles[2].y, 154);
}

TEST_F(EyeTrackerTest, AFailingHostOperationSkipsOnlyItsStatement) {
  window.failing = {"Handle"};  // GetWindowRect cannot be called
  Tick({500, 500, 673, 750}, {69, 0});
  // No rectangle read yet: the eyes are placed as if the window were at (0, 0).
  EXPECT_EQ(face.WindowRect.left, 0);
  EXPECT_EQ(face.Eye1.x, 59);
  EXPECT_EQ(face.Eye2.y, 132);

  // A good tick in between gives the rectangle a value other than zero, which tells keeping the
  // last one from clearing it.
  window.failing = {};
  Tick({10, 20, 183, 270}, {69, 0});
  window.failing = {"Handle"};
  Tick({500, 500, 673, 750}, {69, 0});
  EXPECT_EQ(face.WindowRect.left, 10);  // kept
  EXPECT_EQ(face.Eye1.x, 69);
  ASSERT_EQ(window.circles.size(), 4u);

  // Set while the operation still works; the whites are then drawn in whatever fill colour was set
  // last.
  window.SetFillColor(0x123456);
  window.failing = {"SetFillColor"};
  Tick({10, 20, 183, 270}, {69, 0});
  EXPECT_EQ(window.circles.size(), 4u);
  EXPECT_EQ(window.circles[0].fill, 0x123456u);

  window.failing = {"Circle"};
  Tick({10, 20, 183, 270}, {69, 0});
  EXPECT_TRUE(window.circles.empty());
}

TEST_F(EyeTrackerTest, TheEyesAreDrawnOntoTheScreenNotTheImage) {
  const std::vector<std::uint32_t> image = window.imagePixels();
  Tick({0, 0, 173, 250}, {60, 133});
  EXPECT_EQ(window.imagePixels(), image);
  const host::Raster screen = window.screen();
  EXPECT_EQ(screen.Get(62, 133), 0u);          // the pupil's centre
  // The pupil covers x from 59 to 65 and the white from 53 to 65, so 54 lies in the white alone.
  EXPECT_EQ(screen.Get(59 - 5, 133), kWhite);  // the white beyond it
  EXPECT_EQ(screen.Get(59, 133 - 6), kWhite);
}

}  // namespace
