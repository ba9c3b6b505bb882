// cars.cpp -- the eleven police cars: reset, steering and being run over
#include <cstring>

#include "game/direction.h"
#include "game/rand.h"
#include "game/world.h"

// A car's box is its 90 x 60 frame; the tank's box is its 180 x 140 hull frame.
enum { CAR_W = 90, CAR_H = 60, TANK_W = 180, TANK_H = 140 };
// A driving car keeps its whole frame on the 800 x 600 screen.
enum { CAR_MAX_X = 710, CAR_MAX_Y = 540 };

struct CarStart {
  int32_t x, y, direction;
};
static const CarStart carStart[CAR_COUNT] = {
    {50, 500, 12},  {150, 500, 12}, {250, 500, 12}, {350, 500, 12},
    {450, 500, 12}, {600, 480, 10}, {700, 400, 8},  {700, 300, 8},
    {700, 200, 8},  {700, 100, 8},  {700, 10, 8},
};

int Cars_reset(World* w) {
  for (int i = 0; i < CAR_COUNT; i++) {
    Vehicle& car = w->cars[i];
    car.sprites = &(*w->frames).car;
    car.state = Driving;
    car.mode = Wander;
    car.modeTicks = 0;
    car.dx = 10;
    car.dy = 0;
    car.x = carStart[i].x;
    car.y = carStart[i].y;
    car.direction = carStart[i].direction;
  }
  w->explosion.direction = 16;
  w->explosionShown = 16;
  w->hempFlattened = 0;
  ShellList_free(&w->shells);
  ShellList_create(&w->shells);
  return 1;
}

// One turn of a Flee or Avoid manoeuvre; it ends after more than `lastTick` turns.
static void Car_manoeuvre(Vehicle& car, int32_t r, uint32_t lastTick) {
  if (car.modeTicks == 0) car.turn = r % 2;
  car.direction += car.turn == 0 ? 1 : -1;
  car.modeTicks++;
  if (car.modeTicks > lastTick) {
    car.mode = Wander;
    car.modeTicks = 0;
  }
}

static bool Boxes_overlap(int32_t x, int32_t y, int32_t w, int32_t h, int32_t ox, int32_t oy,
                          int32_t ow, int32_t oh) {
  return x + w > ox && y + h > oy && x < ox + ow && y < oy + oh;
}

int Cars_drive(World* w, GameClock* clock, SfxCalls* sounds) {
  const Vehicle& tank = w->tank;
  for (int i = 0; i < CAR_COUNT; i++) {
    Vehicle& car = w->cars[i];
    if (car.state != Driving || (car.dx == 0 && car.dy == 0)) continue;
    const int32_t oldX = car.x, oldY = car.y;
    bool blocked = false;

    // Seeded afresh per car: cars handled in the same millisecond differ only by index.
    Rand_seed(&w->randState, Clock_now(clock));
    int32_t r = Rand_next(&w->randState) + i;

    if (car.mode == Wander) {
      r = r % 20;
      if (r == 10) car.direction++;
      if (r == 11) car.direction--;
    } else if (car.mode == Flee) {
      Car_manoeuvre(car, r, 7);  // 8 turns: about face
    } else if (car.mode == Avoid) {
      Car_manoeuvre(car, r, 4);  // 5 turns
    }
    if (car.direction > 15) car.direction = 0;
    if (car.direction < 0) car.direction = 15;

    Direction_step((int8_t)car.direction, 10, &car.dx, &car.dy);
    car.x += car.dx;
    car.y += car.dy;

    if (car.x < 0 || car.y < 0 || car.x > CAR_MAX_X || car.y > CAR_MAX_Y) {
      blocked = true;
      car.mode = Avoid;
    }
    // Every other car is an obstacle, wrecks included.
    for (int j = 0; j < CAR_COUNT; j++) {
      if (j == i) continue;
      if (Boxes_overlap(car.x, car.y, CAR_W, CAR_H, w->cars[j].x, w->cars[j].y, CAR_W, CAR_H)) {
        blocked = true;
        car.mode = Avoid;
      }
    }
    // The hemp field goes down even if this move is undone below.
    if (Vehicle_coversPoint(400, 300, &car)) Hemp_flatten(w, sounds);
    // Near the tank the car turns about; this wins over Avoid.
    if (Boxes_overlap(car.x, car.y, CAR_W, CAR_H, tank.x, tank.y, TANK_W, TANK_H)) {
      car.mode = Flee;
    }
    // A blocked car stands still this frame but keeps its new heading and mode.
    if (blocked) {
      car.x = oldX;
      car.y = oldY;
    }
  }
  return 1;
}

int Cars_runOver(World* w, const InputState& input, SfxCalls* sounds) {
  const GameFrames& frames = (*w->frames);
  const Vehicle& tank = w->tank;
  int32_t touched = 0;
  const FrameSet* hull = tank.sprites;
  const bool tankFrameOk = hull && tank.direction >= 0 && tank.direction <= 15;
  for (int i = 0; tankFrameOk && i < CAR_COUNT; i++) {
    Vehicle& car = w->cars[i];
    if (car.state == Shot || !car.sprites) continue;
    if (car.direction < 0 || car.direction > 15) continue;
    const int32_t W = hull->width, H = hull->height;
    if (!(tank.x + W >= car.x && tank.y + H >= car.y && tank.x < car.x + car.sprites->width &&
          tank.y < car.y + car.sprites->height)) {
      continue;
    }
    for (int32_t k = 0; k < CAR_H; k++) {
      for (int32_t l = 0; l < CAR_W; l++) {
        const int32_t sx = car.x + l, sy = car.y + k;
        if (!(tank.x <= sx && sx < tank.x + W && tank.y <= sy && sy < tank.y + H)) continue;
        const int32_t hc = sx - tank.x, hr = sy - tank.y;
        if (hc >= TANK_W || hr >= TANK_H) continue;  // beyond the hull mask
        if (Mask_at(frames.carMask, CAR_H, l, k, car.direction) != 1 ||
            Mask_at(frames.hullMask, TANK_H, hc, hr, tank.direction) != 1)
          continue;
        if (car.state != Flattened) Car_flatten(w, i);
        touched++;
        // The pressed pixel takes the flattened picture's pixel for the same heading.
        if (car.direction < frames.flatCar.count)
          w->flatCanvas[i][k * CANVAS_W + l] = FrameSet_pixel(frames.flatCar, car.direction, l, k);
      }
    }
  }
  Sfx_loop(sounds, SFX_CRACKLE, 0, 0,
           touched > 0 &&
               (input.forward || input.backward || input.turnRight || input.turnLeft));
  return 1;
}

// The car's own picture goes onto its canvas (its white pixels stay out); from now on the
// canvas is what shows of it.
int Car_flatten(World* w, int i) {
  Vehicle& car = w->cars[i];
  car.state = Flattened;
  const FrameSet& set = (*w->frames).car;
  if (car.direction < 0 || car.direction >= set.count) return 1;
  for (int32_t r = 0; r < CANVAS_H; r++)
    for (int32_t c = 0; c < CANVAS_W; c++) {
      const uint16_t v = FrameSet_pixel(set, car.direction, c, r);
      if (v != set.key) w->flatCanvas[i][r * CANVAS_W + c] = v;
    }
  return 1;
}
