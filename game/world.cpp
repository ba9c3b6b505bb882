// world.cpp -- a game's state: start, a new game, one pass of play, its fold
#include "game/world.h"

#include <cstring>

// Copies the frames' blank canvas into all eleven car canvases only when it holds exactly CANVAS_W
// * CANVAS_H (90 * 60 = 5400) pixels. Otherwise each pixel becomes 0xFFFF, the value Cars_draw
// leaves out, so nothing of an unpressed canvas is drawn.
static void freshCanvases(World* w) {
  const std::vector<uint16_t>& blank = w->frames->blankCanvas;
  for (auto& canvas : w->flatCanvas) {
    if (blank.size() == CANVAS_W * CANVAS_H) std::memcpy(canvas, blank.data(), sizeof canvas);
    else for (uint16_t& p : canvas) p = 0xFFFF;
  }
}

// World_pass calls this after the cars' drive and before the tank and shells. A car a shell hits
// in this pass is therefore still shown as Driving until the next pass.
static void showCars(World* w) {
  for (int i = 0; i < CAR_COUNT; i++) w->carStateShown[i] = w->cars[i].state;
}

void World_init(World* w, const GameFrames* frames) {
  // Releasing first lets init run again on a world that already played. Its shell list is let go
  // before the fields are set anew.
  World_release(w);
  w->frames = frames ? frames : &Frames_get();
  w->turretTarget = 0;
  w->lastSteerTick = w->lastShotTick = 0;
  w->explosion = Vehicle{};
  // Must follow the assignment of frames, since the explosion tests against that frame set.
  w->explosion.sprites = &w->frames->explosion;
  w->randState = 1;
  w->gameStartTick = w->elapsedSeconds = 0.0;
  Tank_reset(w);
  Cars_reset(w);
  freshCanvases(w);
  showCars(w);
  w->hempShown = 0;
}

void World_release(World* w) { ShellList_free(&w->shells); }

// Unlike World_init, this leaves lastSteerTick, lastShotTick, the explosion, randState and
// elapsedSeconds as they were.
void World_restart(World* w, double startTick) {
  w->gameStartTick = startTick;
  Tank_reset(w);
  Cars_reset(w);
  // Fresh blank canvases: the flattened cars of the last game go.
  freshCanvases(w);
  showCars(w);
  w->hempShown = 0;
}

void World_pass(World* w, const InputState& input, GameClock* clock, SfxCalls* sounds) {
  // Taken before the run-over and tank steps can flatten the field, so this pass's picture still
  // shows the field as the pass began.
  w->hempShown = w->hempFlattened;
  Cars_runOver(w, input, sounds);
  Cars_drive(w, clock, sounds);
  showCars(w);
  Tank_update(w, input, clock, sounds);
  Shells_update(w, sounds);
  Explosion_step(w, clock);
  // Game ticks are milliseconds. For example, 1500 ms after gameStartTick gives 1.5 s. Only the
  // upper end is capped.
  double elapsed = ((double)Clock_now(clock) - w->gameStartTick) / 1000.0;
  if (elapsed > 9999.0) elapsed = 9999.0;
  w->elapsedSeconds = elapsed;
}

// Shot and Flattened both count as out of play. Only a Driving car keeps the game going.
bool World_finished(const World& w) {
  for (const Vehicle& car : w.cars)
    if (car.state == Driving) return false;
  return true;
}

// 64-bit FNV-1a over each value's eight bytes, low byte first.
static void fold(uint64_t* h, int64_t v) {
  // Bytes go low first by shifting, so the value does not depend on the host's byte order. A
  // negative value is sign-extended to eight bytes.
  for (int i = 0; i < 8; i++) {
    *h ^= (uint64_t)(v >> (8 * i)) & 0xFF;
    *h *= 1099511628211ull;
  }
}

// Folds in a fixed order: each car's eight fields, then the tank, turret, timers, hemp and
// explosion, then the shells. Canvases, shown values, elapsedSeconds and randState are not part of
// it.
uint64_t World_hash(const World& w) {
  uint64_t h = 1469598103934665603ull;
  for (const Vehicle& c : w.cars) {
    for (int64_t v : {(int64_t)c.x, (int64_t)c.y, (int64_t)c.dx, (int64_t)c.dy, (int64_t)c.state,
                      (int64_t)c.direction, (int64_t)c.mode, (int64_t)c.modeTicks})
      fold(&h, v);
  }
  const Vehicle& t = w.tank;
  for (int64_t v : {(int64_t)t.x, (int64_t)t.y, (int64_t)t.dx, (int64_t)t.dy, (int64_t)t.direction,
                    (int64_t)t.turn, (int64_t)w.turret.direction, (int64_t)w.turretTarget,
                    (int64_t)w.lastSteerTick, (int64_t)w.lastShotTick, (int64_t)w.hempFlattened,
                    (int64_t)w.explosion.x, (int64_t)w.explosion.y, (int64_t)w.explosion.direction,
                    (int64_t)w.explosion.modeTicks})
    fold(&h, v);
  // List order counts. The empty list's one node, whose shell is null, adds nothing.
  for (ShellNode* n = w.shells; n; n = n->next)
    if (n->shell)
      for (int64_t v : {(int64_t)n->shell->x, (int64_t)n->shell->y, (int64_t)n->shell->dx,
                        (int64_t)n->shell->dy})
        fold(&h, v);
  return h;
}
