// tank.cpp -- the player's tank: steering ticks, turret, driving, screen edge, firing, aiming
#include "game/tank.h"

#include <cmath>

#include "game/clock.h"
#include "game/direction.h"
#include "game/hemp.h"
#include "game/sfx.h"
#include "game/shells.h"
#include "input/input.h"

Vehicle tank;
Vehicle turret;
int8_t turretTarget = 0;
uint32_t lastSteerTick = 0;
uint32_t lastShotTick = 0;

// The tank's centre relative to the top-left corner of its 180 x 140 hull frame.
enum { TANK_CENTRE_X = 90, TANK_CENTRE_Y = 70 };

void Tank_reset() {
  tank.x = 100;
  tank.y = 100;
  tank.dx = 0;
  tank.dy = 0;
  tank.direction = 0;
  tank.turn = 0;
  tank.modeTicks = 0;
  tank.sprites = &hullSprites;
  turret.direction = 0;
  turret.sprites = &turretSprites;
  turretTarget = 0;
  // The frame sets take their key when they are made, so this must come first at start-up.
  hullSprites.colourKey = 0xFFFFFF;
  turretSprites.colourKey = 0xFFFFFF;
}

static int32_t Direction_wrap(int32_t d) {
  if (d < 0) return 15;
  if (d > 15) return 0;
  return d;
}

// One steering tick: hull turn, turret step toward its target, hemp test.
static void Tank_steer() {
  if (input.turnLeft) {
    tank.turn = tank.turn - 1;
    turretTarget = (int8_t)(turretTarget - 1);
  }
  if (input.turnRight) {
    tank.turn = tank.turn + 1;
    turretTarget = (int8_t)(turretTarget + 1);
  }
  // The turret steps once the shorter way; when exactly opposite it turns through 15 -> 0.
  int32_t t = turretTarget;
  int32_t d = turret.direction;
  if (t > d) d = (t - d < 8) ? d + 1 : d - 1;
  if (t < d) d = (d - t < 8) ? d - 1 : d + 1;
  turret.direction = d;
  Sfx_loop(soundTurret, 0, -700, t != d);

  tank.turn = Direction_wrap(tank.turn);
  turret.direction = Direction_wrap(turret.direction);
  turretTarget = (int8_t)Direction_wrap(turretTarget);

  // Sees the frame and place shown last frame: direction and position change below.
  if (Vehicle_coversPoint(400, 300, &tank)) Hemp_flatten();
  tank.direction = tank.turn;
}

static int aimAlong(int32_t dxm, int32_t dym);

int Tank_update() {
  const int32_t oldX = tank.x, oldY = tank.y, oldDirection = tank.direction;
  const int32_t oldTurretDirection = turret.direction, oldTurn = tank.turn;
  const int8_t oldTarget = turretTarget;

  uint32_t now = Clock_now();
  if (now - lastSteerTick > 100) {
    lastSteerTick = now;
    Tank_steer();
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
  Sfx_loop(soundTracks, 0, -1000,
           input.forward || input.backward || input.turnRight || input.turnLeft);

  // No solid hull pixel may leave the screen (column 800 and row 600 still count as in).
  // Any that would undoes the whole frame's steering and driving and stops the sounds.
  for (int32_t r = 0; r < 140; r++) {
    for (int32_t c = 0; c < 180; c++) {
      if (tank.direction < 0 || tank.direction > 15) continue;
      if (hullMask[c][r][tank.direction] != 1) continue;
      if (tank.x + c < 0 || tank.y + r < 0 || tank.x + c > 800 || tank.y + r > 600) {
        tank.x = oldX;
        tank.y = oldY;
        tank.direction = oldDirection;
        turret.direction = oldTurretDirection;
        tank.turn = oldTurn;
        turretTarget = oldTarget;
        Sfx_loop(soundTurret, 0, 0, 0);
        Sfx_loop(soundTracks, 0, 0, 0);
      }
    }
  }

  now = Clock_now();
  if (now - lastShotTick > 1000 && input.fire) {
    lastShotTick = now;
    Shell_fire(tank.x + TANK_CENTRE_X, tank.y + TANK_CENTRE_Y, turret.direction);
    Sfx_play(soundShot, 0, -200);
  }

  if (input.aim) Tank_aim();
  else if (input.aimX || input.aimY) aimAlong(input.aimX, input.aimY);  // a controller's stick
  return 1;
}

int Tank_aim() {
  return aimAlong(input.mouseX - (tank.x + TANK_CENTRE_X), input.mouseY - (tank.y + TANK_CENTRE_Y));
}

// The turret's target: the sector of the direction (dxm, dym) from the tank's centre.
static int aimAlong(int32_t dxm, int32_t dym) {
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
  turretTarget = (int8_t)s;
  return 1;
}

int Tank_draw(Surface* target) {
  const int32_t w = hullSprites.width, h = hullSprites.height;
  Rect targetRect = {tank.x, tank.y, tank.x + w, tank.y + h};
  Rect sourceRect = {0, 0, w, h};
  Surface_blit(target, &targetRect, SpriteSet_frame(&hullSprites, tank.direction), &sourceRect, 1);
  int32_t result = Surface_blit(target, &targetRect,
                                SpriteSet_frame(&turretSprites, turret.direction), &sourceRect, 1);
  return result == 0 ? 1 : 0;
}
