// vehicle.h -- the record shared by tank, turret, cars and explosion, and the point test
#pragma once
#include <cstdint>

#include "game/frames.h"

struct Vehicle {
  int32_t x, y;        // top-left corner of the frame on the screen
  int32_t dx, dy;      // last step taken
  int32_t state;       // car state
  int32_t direction;   // frame drawn and tested
  int32_t mode;        // car steering mode
  int32_t turn;        // car: turn sense; tank: steered direction
  uint32_t modeTicks;  // car: turns in the manoeuvre; explosion: tick of the last step
  const FrameSet* sprites;  // the frames the rules test (size and pixels); not owned
};

// True when (px, py) lies on a pixel of the vehicle's current frame that is not its key colour.
int Vehicle_coversPoint(int32_t px, int32_t py, const Vehicle* vehicle);
