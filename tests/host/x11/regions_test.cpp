// The X11 host's regions: rectangle lists behind handles, accounted for as
// Windows' region objects are.
#include <gtest/gtest.h>

#include "x11_regions.h"

namespace {

using x11::RegionTable;

bool Same(const winapi::RECT& a, const winapi::RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(RegionTable, BuildsAShapeRunByRunAsTheTrimmerDoes) {
  RegionTable table;
  const winapi::RegionHandle shape = table.Create(0, 0, 0, 0);
  EXPECT_NE(shape, 0u);
  ASSERT_NE(table.Find(shape), nullptr);
  EXPECT_TRUE(table.Find(shape)->empty());
  const winapi::RECT runs[] = {{1, 0, 5, 1}, {0, 1, 5, 2}, {2, 2, 3, 3}};
  std::int32_t results[3] = {};
  for (int i = 0; i < 3; ++i) {
    const winapi::RegionHandle run =
        table.Create(runs[i].left, runs[i].top, runs[i].right, runs[i].bottom);
    results[i] = table.Combine(shape, shape, run, winapi::RGN_OR);
    EXPECT_TRUE(table.Delete(run));
  }
  EXPECT_EQ(results[0], 2);  // SIMPLEREGION
  EXPECT_EQ(results[2], 3);  // COMPLEXREGION
  EXPECT_EQ(table.Live(), 1u);
  const x11::Rectangles& kept = *table.Find(shape);
  ASSERT_EQ(kept.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Same(kept[static_cast<std::size_t>(i)], runs[i]));
  EXPECT_TRUE(table.Delete(shape));
  EXPECT_EQ(table.Live(), 0u);
}

// Whichever of the three handles are the same region, the result is the
// union of both sources as they were, and no other region changes.
TEST(RegionTable, CombinesIntoAnyOfItsOwnHandles) {
  enum Slot { kA, kB, kC };
  struct Case {
    const char* name;
    Slot destination, first, second;
    std::size_t a, b, c;  // rectangles in each region afterwards
  };
  const Case cases[] = {
      {"into a third region", kC, kA, kB, 1, 2, 3},
      {"into the first source", kA, kA, kB, 3, 2, 0},
      {"into the second source", kB, kA, kB, 1, 3, 0},
      {"a region with itself", kA, kA, kA, 2, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionTable table;
    const winapi::RegionHandle handles[] = {table.Create(0, 0, 1, 1), table.Create(0, 1, 2, 2),
                                            table.Create(0, 0, 0, 0)};
    const winapi::RegionHandle extra = table.Create(0, 2, 3, 3);
    table.Combine(handles[kB], handles[kB], extra, winapi::RGN_OR);  // b: two rectangles
    ASSERT_EQ(
        table.Combine(handles[c.destination], handles[c.first], handles[c.second], winapi::RGN_OR),
        3);  // COMPLEXREGION
    EXPECT_EQ(table.Find(handles[kA])->size(), c.a);
    EXPECT_EQ(table.Find(handles[kB])->size(), c.b);
    EXPECT_EQ(table.Find(handles[kC])->size(), c.c);
  }
}

TEST(RegionTable, AnswersAsWindowsDoesForWhatItCannotDo) {
  RegionTable table;
  const winapi::RegionHandle a = table.Create(4, 4, 1, 1);  // swapped edges are put in order
  const winapi::RegionHandle b = table.Create(2, 2, 2, 9);  // empty
  ASSERT_EQ(table.Find(a)->size(), 1u);
  EXPECT_TRUE(Same(table.Find(a)->front(), {1, 1, 4, 4}));
  EXPECT_TRUE(table.Find(b)->empty());
  EXPECT_EQ(table.Combine(b, b, b, winapi::RGN_OR), 1);    // NULLREGION
  EXPECT_EQ(table.Combine(a, a, 999, winapi::RGN_OR), 0);  // ERROR: unknown handle
  EXPECT_EQ(table.Combine(a, a, b, 1), 0);                 // ERROR: a mode it lacks
  EXPECT_EQ(table.Find(a)->size(), 1u);                    // and left as it was
  EXPECT_FALSE(table.Delete(999));
  EXPECT_TRUE(table.Delete(a));
  EXPECT_FALSE(table.Delete(a));
  EXPECT_EQ(table.Find(a), nullptr);
  EXPECT_EQ(table.Live(), 1u);
}

}  // namespace
