// world_draw.h -- a world's picture: the frame sets drawn from, and the field drawn from a
// world without changing it
#pragma once
#include "game/world.h"
#include "gfx/spriteset.h"

extern SpriteSet hullSprites, turretSprites, carSprites, explosionSprites;

// The frame sets the field is drawn with, cut from the loaded pictures (after the display).
int TankSprites_build();
int CarSprites_build();
// The whole field of a world's last pass: the meadow, the flattened hemp field, craters,
// cars, the tank, shells, the standing hemp field and the explosion.
void World_draw(const World& w, Surface* target);

int Tank_draw(const World& w, Surface* target);
int Craters_draw(const World& w, Surface* target);
int Cars_draw(const World& w, Surface* target);
int Shells_draw(const World& w, Surface* target);
int Shell_drawDot(int32_t x, int32_t y, Surface* target);
int Hemp_drawFlat(const World& w, Surface* target);
int Hemp_drawStanding(const World& w, Surface* target);
int Explosion_draw(const World& w, Surface* target);
// A 16-bit picture of w x h at (x, y) on the target, leaving out the `key` value and what
// lies outside the target.
void Pixels_draw(const uint16_t* pixels, int32_t w, int32_t h, uint16_t key, int32_t x,
                 int32_t y, Surface* target);
