// worst_frame.h -- the busiest playing frame, set up again before every pass: eleven cars,
// the tank on top of one of them, three shells in flight, an explosion running, the hemp
// field standing and the frame rate shown. For the measuring programs in bench/.
#pragma once
#include <cstring>

#include "app/game.h"
#include "app/live.h"
#include "game/world.h"

struct WorstFrame {
  Vehicle cars[CAR_COUNT];
  Vehicle tank;
};

// After Game_open: the live game put into play with the scene above.
inline WorstFrame WorstFrame_begin() {
  gameState = Playing;
  frameRateOn = 1;
  liveWorld.tank.x = 300;
  liveWorld.tank.y = 200;
  liveWorld.cars[3].x = liveWorld.tank.x + 50;
  liveWorld.cars[3].y = liveWorld.tank.y + 40;
  WorstFrame w;
  std::memcpy(w.cars, liveWorld.cars, sizeof w.cars);
  w.tank = liveWorld.tank;
  return w;
}

// One pass of the scene (the world set back first, so that it never moves on).
inline void WorstFrame_pass(const WorstFrame& w) {
  std::memcpy(liveWorld.cars, w.cars, sizeof w.cars);
  liveWorld.tank = w.tank;
  liveWorld.hempFlattened = 0;
  if (ShellList_count(liveWorld.shells) < 3 || !liveWorld.shells->shell) {
    for (int d = 0; d < 3; d++) Shell_fire(&liveWorld, 400, 300, 13 + d);
  }
  if (liveWorld.explosion.direction >= 12) Explosion_start(&liveWorld, 400, 300, nullptr);
  gameState = Playing;
  Game_pass();
}
