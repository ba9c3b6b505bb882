// cars.h -- the eleven police cars: reset, steering, drawing, running over
#pragma once
#include <cstdint>

#include "game/vehicle.h"

enum CarState : int32_t { Driving = 0, Shot = 1, Flattened = 2 };
enum CarMode : int32_t { Wander = 0, Flee = 1, Avoid = 2 };
enum { CAR_COUNT = 11 };

extern Vehicle cars[CAR_COUNT];

int Cars_reset();
int Cars_drive();
int Craters_draw(Surface* target);
int Cars_draw(Surface* target);
int Cars_runOver();
int Car_flatten(int i);
