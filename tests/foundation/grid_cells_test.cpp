/*
 * Checks that grid rounding sends halves to the even neighbour, and that two points count as one
 * cell only when almost equal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/grid_cells.h"

TEST(GridCell, RoundsEachCoordinateToTheNearestWholeNumberWithHalvesToEven) {
  struct Case { Vector3 in, cell; };
  const Case cases[] = {
      {{0.5f, 1.5f, -0.5f}, {0, 2, 0}},
      {{2.5f, -1.5f, 0.49f}, {2, -2, 0}},
      {{-2.5f, 3.5f, 0.51f}, {-2, 4, 1}},
      {{0.49999997f, -0.50000006f, 7}, {0, -1, 7}},  // the float neighbours of one half
  };
  for (const Case& c : cases) {
    Vector3 r = GridCell::Round(c.in);
    EXPECT_EQ(r, c.cell) << c.in.x << ", " << c.in.y << ", " << c.in.z;
    // The rounded result has to pass the class's own test for whole coordinates.
    EXPECT_TRUE(GridCell::IsWhole(r));
  }
  EXPECT_FALSE(GridCell::IsWhole({1, 0.25f, 0}));
}

TEST(GridCell, TwoPointsAreTheSameCellBelowASquaredDistanceOfOneInTenBillion) {
  // 9.9999994e-11 is 1e-10 as a 32-bit float: the test is strict, in float arithmetic.
  const float justInside = std::sqrt(0.99e-10f), justOutside = std::sqrt(1.01e-10f);
  EXPECT_TRUE(GridCell::Same({3, -1, 0}, {3 + 0.0f, -1, 0}));
  EXPECT_TRUE(GridCell::Same({0, 0, 0}, {justInside, 0, 0}));
  EXPECT_FALSE(GridCell::Same({0, 0, 0}, {justOutside, 0, 0}));
  // The distance is summed over the axes: 2 * 0.49 * 0.99e-10 is about 0.97e-10, just under the
  // limit.
  EXPECT_TRUE(GridCell::Same({0, 0, 0}, {0, justInside * 0.7f, justInside * 0.7f}));
}
