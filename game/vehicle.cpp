// vehicle.cpp -- the five frame sets, the collision masks and the point test
#include "game/vehicle.h"

#include "game/explosion.h"
#include "gfx/pixel.h"

int32_t carMask[90][60][16];
int32_t hullMask[180][140][16];

SpriteSet hullSprites, turretSprites, carSprites, flatCarSprites, explosionSprites;

int TankSprites_build() {
  SpriteSet_create(&hullSprites, 180, 140, 16);
  SpriteSet_create(&turretSprites, 180, 140, 16);
  for (int32_t row = 0; row < 4; row++) SpriteSet_cut(&hullSprites, bmpPanzer, 4, row);
  for (int32_t row = 0; row < 4; row++) SpriteSet_cut(&turretSprites, bmpPanzerTurm, 4, row);
  CollisionMask_build(&hullMask[0][0][0], &hullSprites);
  return 1;
}

int CarSprites_build() {
  explosionSprites.colourKey = 0x000000;
  carSprites.colourKey = 0xFFFFFF;
  flatCarSprites.colourKey = 0xFFFFFF;
  SpriteSet_create(&explosionSprites, 150, 100, 17);
  SpriteSet_create(&carSprites, 90, 60, 16);
  SpriteSet_create(&flatCarSprites, 90, 60, 16);
  SpriteSet_cut(&explosionSprites, bmpExplosion, 4, 0);
  SpriteSet_cut(&explosionSprites, bmpExplosion, 4, 1);
  SpriteSet_cut(&explosionSprites, bmpExplosion, 4, 2);
  SpriteSet_cut(&explosionSprites, bmpExplosion, 5, 3);
  for (int32_t row = 0; row < 4; row++) SpriteSet_cut(&carSprites, bmpAuto, 4, row);
  for (int32_t row = 0; row < 4; row++) SpriteSet_cut(&flatCarSprites, bmpPlatt, 4, row);
  explosion.sprites = &explosionSprites;
  CollisionMask_build(&carMask[0][0][0], &carSprites);
  return 1;
}

// White (0xFFFF) and the fill blue (0x00FF) are transparent in a mask. A frame that could
// not be made counts as transparent throughout.
void CollisionMask_build(int32_t* mask, const SpriteSet* set) {
  const int32_t w = set->width, h = set->height;
  for (int32_t f = 0; f < 16; f++) {
    Surface* frame = SpriteSet_frame(set, f);
    for (int32_t r = 0; r < h; r++) {
      for (int32_t c = 0; c < w; c++) {
        uint16_t v = 0xFFFF;
        if (frame) Pixel_get(c, r, &v, frame);
        mask[((int64_t)c * h + r) * 16 + f] = (v == 0x00FF || v == 0xFFFF) ? 0 : 1;
      }
    }
  }
}

int Vehicle_coversPoint(int32_t px, int32_t py, const Vehicle* v) {
  const SpriteSet* s = v->sprites;
  if (!s) return 0;
  if (px < v->x || px >= v->x + s->width || py < v->y || py >= v->y + s->height) return 0;
  if (v->direction < 0 || v->direction > 15) return 0;
  Surface* frame = SpriteSet_frame(s, v->direction);
  if (!frame) return 0;
  uint16_t p = 0;
  if (!Pixel_get(px - v->x, py - v->y, &p, frame)) return 0;
  return p != (uint16_t)(s->colourKey & 0xFFFF) ? 1 : 0;
}
