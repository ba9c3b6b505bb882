// hemp.h -- the hemp field in the middle of the screen
#pragma once
#include <cstdint>

#include "gfx/display.h"

extern int32_t hempFlattened;

int Hemp_flatten();
int Hemp_drawFlat(Surface* target);
int Hemp_drawStanding(Surface* target);
