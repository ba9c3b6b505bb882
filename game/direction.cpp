// direction.cpp -- the step table of the sixteen headings
#include "game/direction.h"

// Per heading: the sign of the x and y parts (-1, 0, +1) and their factors. The factors are
// applied to the speed with that sign, in double precision, truncated toward zero.
struct StepFactor {
  int8_t xSign;
  double xFactor;
  int8_t ySign;
  double yFactor;
};

static const StepFactor stepTable[16] = {
    {+1, 1.0, 0, 0.0},  {+1, 0.9, +1, 0.3}, {+1, 0.7, +1, 0.5}, {+1, 0.4, +1, 0.7},
    {0, 0.0, +1, 0.7},  {-1, 0.4, +1, 0.7}, {-1, 0.7, +1, 0.5}, {-1, 0.9, +1, 0.3},
    {-1, 1.0, 0, 0.0},  {-1, 0.9, -1, 0.3}, {-1, 0.7, -1, 0.5}, {-1, 0.4, -1, 0.7},
    {0, 0.0, -1, 0.7},  {+1, 0.4, -1, 0.7}, {+1, 0.7, -1, 0.5}, {+1, 0.9, -1, 0.3},
};

static int32_t Direction_part(int8_t sign, double factor, int32_t speed) {
  if (sign == 0) return 0;
  double signedSpeed = sign > 0 ? (double)speed : -(double)speed;
  return (int32_t)(signedSpeed * factor);
}

int Direction_step(int8_t direction, int32_t speed, int32_t* dx, int32_t* dy) {
  if (direction < 0 || direction > 15) return 1;
  const StepFactor& f = stepTable[direction];
  *dx = Direction_part(f.xSign, f.xFactor, speed);
  *dy = Direction_part(f.ySign, f.yFactor, speed);
  return 1;
}
