// tank.h -- the player's tank: hull, turret, steering, driving, firing and aiming
#pragma once
#include <cstdint>

#include "game/vehicle.h"

extern Vehicle tank;
extern Vehicle turret;
extern int8_t turretTarget;
extern uint32_t lastSteerTick;
extern uint32_t lastShotTick;

void Tank_reset();
int Tank_update();
int Tank_aim();
int Tank_draw(Surface* target);
