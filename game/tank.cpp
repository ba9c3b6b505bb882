// tank.cpp -- the player's tank: steering ticks, turret, driving, screen edge, firing, aiming
#include <cmath>

#include "game/direction.h"
#include "game/world.h"

// The tank's centre relative to the top-left corner of its 180 x 140 hull frame.
enum { TANK_CENTRE_X = 90, TANK_CENTRE_Y = 70 };

void Tank_reset(World* w) {
  Vehicle& tank = w->tank;
  tank.x = 100;
  tank.y = 100;
  tank.dx = 0;
  tank.dy = 0;
  tank.direction = 0;
  tank.turn = 0;
  tank.modeTicks = 0;
  tank.sprites = &(*w->frames).hull;
  w->turret.direction = 0;
  w->turret.sprites = nullptr;  // drawn only: no rule tests the turret's pixels
  w->turretTarget = 0;
}

static int32_t Direction_wrap(int32_t d) {
  if (d < 0) return 15;
  if (d > 15) return 0;
  return d;
}

// One steering tick: hull turn, turret step toward its target, hemp test.
static void Tank_steer(World* w, const InputState& input, SfxCalls* sounds) {
  Vehicle& tank = w->tank;
  if (input.turnLeft) {
    tank.turn = tank.turn - 1;
    w->turretTarget = (int8_t)(w->turretTarget - 1);
  }
  if (input.turnRight) {
    tank.turn = tank.turn + 1;
    w->turretTarget = (int8_t)(w->turretTarget + 1);
  }
  // The turret steps once the shorter way; when exactly opposite it turns through 15 -> 0.
  int32_t t = w->turretTarget;
  int32_t d = w->turret.direction;
  if (t > d) d = (t - d < 8) ? d + 1 : d - 1;
  if (t < d) d = (d - t < 8) ? d - 1 : d + 1;
  w->turret.direction = d;
  Sfx_loop(sounds, SFX_TURRET, 0, -700, t != d);

  tank.turn = Direction_wrap(tank.turn);
  w->turret.direction = Direction_wrap(w->turret.direction);
  w->turretTarget = (int8_t)Direction_wrap(w->turretTarget);

  // Sees the frame and place shown last frame: direction and position change below.
  if (Vehicle_coversPoint(400, 300, &tank)) Hemp_flatten(w, sounds);
  tank.direction = tank.turn;
}

static int aimAlong(World* w, int32_t dxm, int32_t dym);

int Tank_update(World* w, const InputState& input, GameClock* clock, SfxCalls* sounds) {
  Vehicle& tank = w->tank;
  Vehicle& turret = w->turret;
  const int32_t oldX = tank.x, oldY = tank.y, oldDirection = tank.direction;
  const int32_t oldTurretDirection = turret.direction, oldTurn = tank.turn;
  const int8_t oldTarget = w->turretTarget;

  uint32_t now = Clock_now(clock);
  if (now - w->lastSteerTick > 100) {
    w->lastSteerTick = now;
    Tank_steer(w, input, sounds);
  }

  Direction_step((int8_t)tank.turn, 10, &tank.dx, &tank.dy);
  if (input.forward) {
    tank.x += tank.dx;
    tank.y += tank.dy;
  }
  if (input.backward) {
    tank.x -= tank.dx;
    tank.y -= tank.dy;
  }
  Sfx_loop(sounds, SFX_TRACKS, 0, -1000,
           input.forward || input.backward || input.turnRight || input.turnLeft);

  // No solid hull pixel may leave the screen (column 800 and row 600 still count as in).
  // Any that would undoes the whole frame's steering and driving and stops the sounds.
  const std::vector<uint8_t>& hullMask = (*w->frames).hullMask;
  for (int32_t r = 0; r < 140; r++) {
    for (int32_t c = 0; c < 180; c++) {
      if (tank.direction < 0 || tank.direction > 15) continue;
      if (Mask_at(hullMask, 140, c, r, tank.direction) != 1) continue;
      if (tank.x + c < 0 || tank.y + r < 0 || tank.x + c > 800 || tank.y + r > 600) {
        tank.x = oldX;
        tank.y = oldY;
        tank.direction = oldDirection;
        turret.direction = oldTurretDirection;
        tank.turn = oldTurn;
        w->turretTarget = oldTarget;
        Sfx_loop(sounds, SFX_TURRET, 0, 0, 0);
        Sfx_loop(sounds, SFX_TRACKS, 0, 0, 0);
      }
    }
  }

  now = Clock_now(clock);
  if (now - w->lastShotTick > 1000 && input.fire) {
    w->lastShotTick = now;
    Shell_fire(w, tank.x + TANK_CENTRE_X, tank.y + TANK_CENTRE_Y, turret.direction);
    Sfx_play(sounds, SFX_SHOT, 0, -200);
  }

  if (input.aim) Tank_aim(w, input);
  else if (input.aimX || input.aimY) aimAlong(w, input.aimX, input.aimY);  // a controller's stick
  return 1;
}

int Tank_aim(World* w, const InputState& input) {
  return aimAlong(w, input.mouseX - (w->tank.x + TANK_CENTRE_X),
                  input.mouseY - (w->tank.y + TANK_CENTRE_Y));
}

// The turret's target: the sector of the direction (dxm, dym) from the tank's centre.
static int aimAlong(World* w, int32_t dxm, int32_t dym) {
  if (dxm == 0) dxm = 1;
  if (dym == 0) dym = 1;
  // 180 / 3.14: degrees a little larger than true ones, as the sector limits expect.
  double a = std::atan((double)dym / (double)dxm) * 57.324840764331206;
  if (dxm < 0) {
    a += 180.0;
  } else if (dym < 0) {
    a += 360.0;
  }
  // Upper limit of each sector; sector 0 also takes everything above 348.
  static const int32_t sectorLimit[15] = {11,  33,  56,  78,  100, 123, 146, 168,
                                          191, 213, 236, 258, 281, 303, 326};
  int32_t s = 0;
  for (int32_t k = 1; k <= 15; k++) {
    if (a > sectorLimit[k - 1]) s = k;
  }
  if (a > 348) s = 0;
  w->turretTarget = (int8_t)s;
  return 1;
}
