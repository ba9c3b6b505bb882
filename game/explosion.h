// explosion.h -- the one explosion
#pragma once
#include <cstdint>

#include "game/vehicle.h"

extern Vehicle explosion;

int Explosion_start(int32_t cx, int32_t cy);
int Explosion_draw(Surface* target);
