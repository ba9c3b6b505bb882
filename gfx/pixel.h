// pixel.h -- one raw 16-bit pixel through a whole-surface lock
#pragma once
#include <cstdint>

#include "gfx/display.h"

// Both lock the whole surface for the one pixel and unlock it again. They return 1, or 0
// when they touched nothing: no surface, a point outside it, or a lock that failed.
int Pixel_put(int32_t x, int32_t y, uint16_t value, Surface* surface);
int Pixel_get(int32_t x, int32_t y, uint16_t* out, Surface* surface);
