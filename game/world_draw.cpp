// world_draw.cpp -- the field drawn from a world
#include "game/world_draw.h"

#include <cstddef>

#include "gfx/text.h"

// Filled once by the two build functions and only read afterwards by the draw functions below.
SpriteSet hullSprites, turretSprites, carSprites, explosionSprites;

// Hull and turret are 180 x 140 with 16 frames each, cut as four rows of four from their pictures.
// White is the key for both.
int TankSprites_build() {
  hullSprites.colourKey = 0xFFFFFF;
  turretSprites.colourKey = 0xFFFFFF;
  SpriteSet_create(&hullSprites, 180, 140, 16);
  SpriteSet_create(&turretSprites, 180, 140, 16);
  for (int32_t row = 0; row < 4; row++) SpriteSet_cut(&hullSprites, bmpPanzer, 4, row);
  for (int32_t row = 0; row < 4; row++) SpriteSet_cut(&turretSprites, bmpPanzerTurm, 4, row);
  return 1;
}

// The explosion gets 17 frames, from rows of 4, 4, 4 and 5 on a black key. Cars are 90 x 60, the
// same size as a flat canvas, with 16 frames on white.
int CarSprites_build() {
  explosionSprites.colourKey = 0x000000;
  carSprites.colourKey = 0xFFFFFF;
  SpriteSet_create(&explosionSprites, 150, 100, 17);
  SpriteSet_create(&carSprites, 90, 60, 16);
  SpriteSet_cut(&explosionSprites, bmpExplosion, 4, 0);
  SpriteSet_cut(&explosionSprites, bmpExplosion, 4, 1);
  SpriteSet_cut(&explosionSprites, bmpExplosion, 4, 2);
  SpriteSet_cut(&explosionSprites, bmpExplosion, 5, 3);
  for (int32_t row = 0; row < 4; row++) SpriteSet_cut(&carSprites, bmpAuto, 4, row);
  return 1;
}

// Pitch is in bytes, so each row is found by its byte offset and then indexed as 16-bit pixels.
// Rows and columns off the target and pixels equal to key are skipped.
void Pixels_draw(const uint16_t* pixels, int32_t w, int32_t h, uint16_t key, int32_t x,
                 int32_t y, Surface* target) {
  if (!target || !pixels) return;
  uint16_t* out = nullptr;
  int pitch = 0;
  if (Surface_lockPixels(target, &out, &pitch) != 0) return;
  if (out) {
    const int32_t tw = Surface_width(target), th = Surface_height(target);
    for (int32_t r = 0; r < h; r++) {
      const int32_t ty = y + r;
      if (ty < 0 || ty >= th) continue;
      uint16_t* line = (uint16_t*)((uint8_t*)out + (ptrdiff_t)ty * pitch);
      for (int32_t c = 0; c < w; c++) {
        const int32_t tx = x + c;
        const uint16_t v = pixels[r * w + c];
        if (tx >= 0 && tx < tw && v != key) line[tx] = v;
      }
    }
  }
  Surface_unlockPixels(target);
}

// The turret is drawn over the hull in the same rectangle. Only the turret's blit decides the
// result, which is 1 when that blit returns 0.
int Tank_draw(const World& w, Surface* target) {
  const Vehicle& tank = w.tank;
  const int32_t wd = hullSprites.width, h = hullSprites.height;
  Rect targetRect = {tank.x, tank.y, tank.x + wd, tank.y + h};
  Rect sourceRect = {0, 0, wd, h};
  Surface_blit(target, &targetRect, SpriteSet_frame(&hullSprites, tank.direction), &sourceRect, 1);
  int32_t result = Surface_blit(target, &targetRect,
                                SpriteSet_frame(&turretSprites, w.turret.direction), &sourceRect, 1);
  return result == 0 ? 1 : 0;
}

// Uses carStateShown, not the cars' states, so a crater appears one pass after the car is shot. It
// takes the car sprite's size at the car's place.
int Craters_draw(const World& w, Surface* target) {
  const Rect source = {0, 0, carSprites.width, carSprites.height};
  for (int i = 0; i < CAR_COUNT; i++) {
    const Vehicle& car = w.cars[i];
    if (w.carStateShown[i] != Shot) continue;
    Rect where = {car.x, car.y, car.x + carSprites.width, car.y + carSprites.height};
    Surface_blit(target, &where, bmpKrater, &source, 1);
  }
  return 1;
}

// A Shot car draws nothing here, since its crater is drawn first. A Flattened car draws its canvas
// with 0xFFFF left out, so unpressed parts show what lies beneath.
int Cars_draw(const World& w, Surface* target) {
  const Rect source = {0, 0, carSprites.width, carSprites.height};
  for (int i = 0; i < CAR_COUNT; i++) {
    const Vehicle& car = w.cars[i];
    Rect where = {car.x, car.y, car.x + carSprites.width, car.y + carSprites.height};
    if (w.carStateShown[i] == Driving) {
      Surface_blit(target, &where, SpriteSet_frame(&carSprites, car.direction), &source, 1);
    } else if (w.carStateShown[i] == Flattened) {
      Pixels_draw(w.flatCanvas[i], CANVAS_W, CANVAS_H, 0xFFFF, car.x, car.y, target);
    }
  }
  return 1;
}

// Returns 0 when the list is missing or holds only the empty node.
int Shells_draw(const World& w, Surface* target) {
  if (!w.shells || !w.shells->shell) return 0;
  for (ShellNode* node = w.shells; node; node = node->next) {
    if (node->shell) Shell_drawDot(node->shell->x, node->shell->y, target);
  }
  return 1;
}

// Writes the value 0 straight into the 16-bit pixels, 2 bytes per column. Rows y-2 and y+2 span 3
// pixels and the other three rows span 5, so 21 pixels in all. It returns 1 on every path.
int Shell_drawDot(int32_t x, int32_t y, Surface* target) {
  if (!target) return 1;
  uint16_t* pixels = nullptr;
  int pitch = 0;
  if (Surface_lockPixels(target, &pixels, &pitch) != 0) return 1;
  if (!pixels) {
    Surface_unlockPixels(target);
    return 1;
  }
  uint8_t* bytes = (uint8_t*)pixels;
  const int32_t width = Surface_width(target), height = Surface_height(target);
  // A 5 x 5 square without its corners, centred on (x, y).
  for (int32_t r = y - 2; r <= y + 2; r++) {
    const int32_t half = (r == y - 2 || r == y + 2) ? 1 : 2;
    for (int32_t c = x - half; c <= x + half; c++) {
      if (c < 0 || r < 0 || c >= width || r >= height) continue;  // never outside the surface
      *(uint16_t*)(bytes + (ptrdiff_t)r * pitch + 2 * c) = 0;
    }
  }
  Surface_unlockPixels(target);
  return 1;
}

// The field's place on the screen; its centre is (400, 300).
static const Rect hempRect = {325, 225, 475, 375};
static const Rect hempSource = {0, 0, 150, 150};

// The flat field follows hempShown, taken as the pass began, while the standing field below
// follows hempFlattened as it is now.
int Hemp_drawFlat(const World& w, Surface* target) {
  if (w.hempShown == 1) Surface_blit(target, &hempRect, bmpHanfPlatt, &hempSource, 1);
  return 1;
}

int Hemp_drawStanding(const World& w, Surface* target) {
  if (w.hempFlattened == 0) Surface_blit(target, &hempRect, bmpHanf, &hempSource, 1);
  return 1;
}

// The frame index is explosionShown, the step before the explosion moved on in the pass. Returns 1
// only when the blit returns 0.
int Explosion_draw(const World& w, Surface* target) {
  const SpriteSet* s = &explosionSprites;
  const Rect source = {0, 0, s->width, s->height};
  const Vehicle& e = w.explosion;
  const Rect where = {e.x, e.y, e.x + s->width, e.y + s->height};
  return Surface_blit(target, &where, SpriteSet_frame(s, w.explosionShown), &source, 1) == 0 ? 1 : 0;
}

// Drawn back to front. The standing hemp comes after the tank and shells and so covers them, and
// the explosion is last, on top of everything.
void World_draw(const World& w, Surface* target) {
  Background_draw(target);
  Hemp_drawFlat(w, target);
  Craters_draw(w, target);
  Cars_draw(w, target);
  Tank_draw(w, target);
  Shells_draw(w, target);
  Hemp_drawStanding(w, target);
  Explosion_draw(w, target);
}
