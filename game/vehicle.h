// vehicle.h -- the record shared by tank, turret, cars and explosion; frame sets; collision masks
#pragma once
#include <cstdint>

#include "gfx/spriteset.h"

struct Vehicle {
  int32_t x, y;        // top-left corner of the frame on the screen
  int32_t dx, dy;      // last step taken
  int32_t state;       // car state
  int32_t direction;   // frame drawn and tested
  int32_t mode;        // car steering mode
  int32_t turn;        // car: turn sense; tank: steered direction
  uint32_t modeTicks;  // car: turns in the manoeuvre; explosion: tick of the last step
  SpriteSet* sprites;  // not owned
};

// Solid (1) or transparent (0) per [column][row][frame].
extern int32_t carMask[90][60][16];
extern int32_t hullMask[180][140][16];

extern SpriteSet hullSprites, turretSprites, carSprites, flatCarSprites, explosionSprites;

int TankSprites_build();
int CarSprites_build();
// Fills a w x h x 16 mask (laid out [column][row][frame]) from the 16 frames of a set.
void CollisionMask_build(int32_t* mask, const SpriteSet* set);
// True when (px, py) lies on a pixel of the vehicle's current frame that is not its key colour.
int Vehicle_coversPoint(int32_t px, int32_t py, const Vehicle* vehicle);
