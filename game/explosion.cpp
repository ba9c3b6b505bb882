// explosion.cpp -- the one explosion: 17 frames over a hit car, one step per 50 ms
#include "game/explosion.h"

#include "game/clock.h"
#include "game/sfx.h"

Vehicle explosion;

int Explosion_start(int32_t cx, int32_t cy) {
  explosion.direction = 0;
  const SpriteSet* s = explosion.sprites;
  explosion.x = cx - (s ? s->width : 0) / 2;
  explosion.y = cy - (s ? s->height : 0) / 2;
  Sfx_play(soundExplosion, 0, -200);
  return 1;
}

int Explosion_draw(Surface* target) {
  const SpriteSet* s = explosion.sprites;
  if (!s) return 0;
  Rect source = {0, 0, s->width, s->height};
  Rect where = {explosion.x, explosion.y, explosion.x + s->width, explosion.y + s->height};
  if (Surface_blit(target, &where, SpriteSet_frame(s, explosion.direction), &source, 1) != 0) {
    return 0;
  }
  uint32_t now = Clock_now();
  if (now - explosion.modeTicks > 50) {
    if (explosion.direction < 16) explosion.direction++;
    explosion.modeTicks = now;
  }
  return 1;
}
