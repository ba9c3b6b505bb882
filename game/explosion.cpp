// explosion.cpp -- the one explosion: 17 frames over a hit car, one step per 50 ms
#include "game/world.h"

int Explosion_start(World* w, int32_t cx, int32_t cy, SfxCalls* sounds) {
  Vehicle& e = w->explosion;
  e.direction = 0;
  const FrameSet* s = e.sprites;
  e.x = cx - (s ? s->width : 0) / 2;
  e.y = cy - (s ? s->height : 0) / 2;
  Sfx_play(sounds, SFX_EXPLOSION, 0, -200);
  return 1;
}

// The step shown in this pass is the one the explosion stands at; then it moves on when more
// than 50 ms have passed since its last step.
void Explosion_step(World* w, GameClock* clock) {
  Vehicle& e = w->explosion;
  w->explosionShown = e.direction;
  if (!e.sprites) return;
  const uint32_t now = Clock_now(clock);
  if (now - e.modeTicks > 50) {
    if (e.direction < 16) e.direction++;
    e.modeTicks = now;
  }
}
