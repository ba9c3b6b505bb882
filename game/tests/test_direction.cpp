// test_direction.cpp -- the step table: exact integers, symmetry, truncation, bad headings
#include <gtest/gtest.h>

#include "game/direction.h"

namespace {

struct Step {
  int32_t dx, dy;
};

// The -777 fill shows when Direction_step leaves an output unwritten, since no heading yields that
// value.
Step StepOf(int direction, int32_t speed) {
  Step s{-777, -777};
  Direction_step((int8_t)direction, speed, &s.dx, &s.dy);
  return s;
}

TEST(Direction, StepsAtTheGameSpeedsAreTheTableIntegers) {
  // Steps for headings 0..15 at speed 10: heading 0 is +x and heading 4 is +y. The y parts peak at
  // 7, not 10.
  const Step at10[16] = {{10, 0},  {9, 3},   {7, 5},   {4, 7},  {0, 7},   {-4, 7},
                         {-7, 5},  {-9, 3},  {-10, 0}, {-9, -3}, {-7, -5}, {-4, -7},
                         {0, -7},  {4, -7},  {7, -5},  {9, -3}};
  for (int d = 0; d < 16; d++) {
    SCOPED_TRACE(d);
    Step s10 = StepOf(d, 10), s30 = StepOf(d, 30);
    EXPECT_EQ(s10.dx, at10[d].dx);
    EXPECT_EQ(s10.dy, at10[d].dy);
    // At speed 30 every step is exactly three times the one at 10 (21 = 30 x 0.7, not 20).
    EXPECT_EQ(s30.dx, 3 * at10[d].dx);
    EXPECT_EQ(s30.dy, 3 * at10[d].dy);
  }
}

TEST(Direction, OppositeHeadingsNegateAndMirroredHeadingsFlipY) {
  // Covers negative and zero speeds too. Mirroring starts at d = 1 because 16 - 0 is outside the
  // compass.
  for (int32_t speed = -50; speed <= 50; speed++) {
    for (int d = 0; d < 8; d++) {
      SCOPED_TRACE(testing::Message() << "speed " << speed << " direction " << d);
      Step a = StepOf(d, speed), b = StepOf(d + 8, speed);
      EXPECT_EQ(b.dx, -a.dx);
      EXPECT_EQ(b.dy, -a.dy);
      if (d >= 1) {
        Step m = StepOf(16 - d, speed);
        EXPECT_EQ(m.dx, a.dx);
        EXPECT_EQ(m.dy, -a.dy);
      }
    }
  }
}

TEST(Direction, FractionsAreDroppedTowardZero) {
  // Heading 9 is heading 1 reversed. Its -13 and -4 mirror 13 and 4, so negative parts are cut
  // toward zero like positive ones.
  Step a = StepOf(1, 15), b = StepOf(9, 15);
  EXPECT_EQ(a.dx, 13);
  EXPECT_EQ(a.dy, 4);
  EXPECT_EQ(b.dx, -13);
  EXPECT_EQ(b.dy, -4);
  for (int d = 0; d < 16; d++) {
    Step z = StepOf(d, 0);
    EXPECT_EQ(z.dx, 0);
    EXPECT_EQ(z.dy, 0);
  }
}

TEST(Direction, HeadingOutsideTheCompassLeavesTheOutputs) {
  // Includes both int8_t extremes. The call returns 1 and writes neither output.
  for (int d : {16, -1, 127, -128}) {
    int32_t dx = 123, dy = -456;
    EXPECT_EQ(Direction_step((int8_t)d, 10, &dx, &dy), 1);
    EXPECT_EQ(dx, 123);
    EXPECT_EQ(dy, -456);
  }
}

}  // namespace
