// direction.h -- the sixteen compass headings and their integer steps
#pragma once
#include <cstdint>

// 0 points right (east); the index grows clockwise on the screen; 4 is down, 8 left, 12 up.
typedef int32_t Direction;

// (dx, dy) for a heading and a speed; a heading outside 0..15 leaves both untouched. Returns 1.
int Direction_step(int8_t direction, int32_t speed, int32_t* dx, int32_t* dy);
