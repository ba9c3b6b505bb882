// test_tank.cpp -- steering ticks, turret, screen edge, firing and aiming
#include "game_fixture.h"

namespace {

struct Tank : GameTest {
  // One frame, `ms` milliseconds after the last.
  void Frame(uint32_t ms) {
    now += ms;
    Tank_update();
  }
};

TEST_F(Tank, SteersOnlyWhenMoreThan100msHavePassed) {
  input.turnRight = 1;
  lastSteerTick = now;
  Frame(100);
  EXPECT_EQ(tank.turn, 0);
  EXPECT_EQ(tank.direction, 0);
  Frame(1);  // 101 ms since the last tick
  EXPECT_EQ(tank.turn, 1);
  EXPECT_EQ(tank.direction, 1);
  EXPECT_EQ(turretTarget, 1);
  EXPECT_EQ(turret.direction, 1);  // a turret at rest turns with the hull
  EXPECT_EQ(lastSteerTick, now);
  // The tick count wraps around without a missed or extra tick.
  lastSteerTick = 0xFFFFFFF0u;
  now = 0x50;  // 96 ms later
  Tank_update();
  EXPECT_EQ(tank.turn, 1);
  now = 0x55;  // 101 ms
  Tank_update();
  EXPECT_EQ(tank.turn, 2);
}

TEST_F(Tank, BothTurnKeysCancelButTheTurretStillStepsAndTheTracksSound) {
  input.turnLeft = input.turnRight = 1;
  turretTarget = 3;
  Frame(101);
  EXPECT_EQ(tank.turn, 0);
  EXPECT_EQ(turretTarget, 3);
  EXPECT_EQ(turret.direction, 1);
  EXPECT_EQ(LastLoop(soundTurret), 1);
  EXPECT_EQ(LastLoop(soundTracks), 1);
}

TEST_F(Tank, TurretTakesTheShorterWayAndTurnsThroughTheWrapWhenOpposite) {
  struct Case {
    int from, target;
    std::vector<int> path;
  };
  const Case cases[] = {
      {0, 8, {15, 14, 13, 12, 11, 10, 9, 8, 8}},
      {8, 0, {9, 10, 11, 12, 13, 14, 15, 0, 0}},
      {2, 6, {3, 4, 5, 6, 6}},
      {14, 1, {15, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.target);
    turret.direction = c.from;
    turretTarget = (int8_t)c.target;
    std::vector<int> path;
    for (size_t i = 0; i < c.path.size(); i++) {
      Frame(101);
      path.push_back(turret.direction);
    }
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(LastLoop(soundTurret), 0);  // at rest on its target: the turret sound stops
  }
}

TEST_F(Tank, DrivesEveryFrameForwardOrBackButNotBoth) {
  tank.turn = tank.direction = 4;
  lastSteerTick = now;
  input.forward = 1;
  Frame(50);
  EXPECT_EQ(tank.x, 100);
  EXPECT_EQ(tank.y, 107);
  input.backward = 1;
  Frame(50);
  EXPECT_EQ(tank.y, 107);
  EXPECT_EQ(LastLoop(soundTracks), 1);
  input.forward = input.backward = 0;
  Frame(50);
  EXPECT_EQ(LastLoop(soundTracks), 0);
}

// A solid hull pixel may reach column 800 and row 600 but not -1 or 801.
TEST_F(Tank, ScreenEdgeUndoesTheWholeFrame) {
  for (int f = 0; f < 16; f++) {
    hullMask[0][50][f] = 1;     // left edge
    hullMask[179][60][f] = 1;   // right edge
    hullMask[90][0][f] = 1;     // top edge
    hullMask[100][139][f] = 1;  // bottom edge
  }
  struct Case {
    int x, y, turn;
    bool turnRight;
    int endX, endY, endTurn;
  };
  const Case cases[] = {
      {9, 200, 7, true, 9, 200, 7},       // turns to 8 and drives to x + 0 = -1: undone
      {10, 200, 7, true, 0, 200, 8},      // x + 0 = 0: fine
      {611, 200, 0, false, 621, 200, 0},  // x + 179 = 800: allowed
      {612, 200, 0, false, 612, 200, 0},  // 801: undone
      {300, 454, 4, false, 300, 461, 4},  // y + 139 = 600: allowed
      {300, 455, 4, false, 300, 455, 4},  // 601: undone
      {300, 7, 12, false, 300, 0, 12},    // y = 0: fine
      {300, 6, 12, false, 300, 6, 12},    // y = -1: undone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " turn " << c.turn);
    tank.x = c.x;
    tank.y = c.y;
    tank.turn = tank.direction = c.turn;
    turret.direction = c.turn;
    turretTarget = (int8_t)c.turn;
    input.forward = 1;
    input.turnRight = c.turnRight;
    sounds.clear();
    Frame(101);
    EXPECT_EQ(tank.x, c.endX);
    EXPECT_EQ(tank.y, c.endY);
    EXPECT_EQ(tank.turn, c.endTurn);
    EXPECT_EQ(tank.direction, c.endTurn);
    EXPECT_EQ(turret.direction, c.endTurn);
    EXPECT_EQ(turretTarget, c.endTurn);
    const bool undone = c.endX == c.x && c.endY == c.y;
    EXPECT_EQ(LastLoop(soundTracks), undone ? 0 : 1);
    if (undone) {
      EXPECT_EQ(LastLoop(soundTurret), 0);
    }
  }
}

TEST_F(Tank, TransparentHullPartsMayLeaveTheScreen) {
  hullMask[90][70][0] = 1;  // only the centre is solid
  tank.x = -80;
  input.forward = 1;
  Frame(50);
  EXPECT_EQ(tank.x, -70);
}

TEST_F(Tank, FiresFromItsCentreInTheTurretsDirectionAtMostOncePerSecond) {
  input.fire = 1;
  lastSteerTick = now;  // no steering tick in these frames
  lastShotTick = now - 1000;
  turret.direction = 4;
  turretTarget = 0;  // still turning: the shell leaves where the turret points now
  Frame(0);
  EXPECT_EQ(ShellList_count(shells), 1);
  EXPECT_EQ(shells->shell, nullptr);
  Frame(1);
  ASSERT_NE(shells->shell, nullptr);
  EXPECT_EQ(shells->shell->x, 100 + 90);
  EXPECT_EQ(shells->shell->y, 100 + 70 + 2 * 21);
  EXPECT_EQ(lastShotTick, now);
  EXPECT_EQ(Plays(soundShot), 1);
  Frame(50);
  EXPECT_EQ(ShellList_count(shells), 1);
  EXPECT_EQ(Plays(soundShot), 1);
}

TEST_F(Tank, ShotWithoutMemoryForTheShellStillCostsTheSecondAndTheSound) {
  input.fire = 1;
  ShellList_failAllocationsAfter(0);
  Frame(1001);
  EXPECT_EQ(lastShotTick, now);
  EXPECT_EQ(Plays(soundShot), 1);
  EXPECT_EQ(ShellList_count(shells), 1);
  EXPECT_EQ(shells->shell, nullptr);
}

TEST_F(Tank, AimPicksTheSectorOfThePointer) {
  struct Case {
    int dx, dy;  // pointer relative to the tank's centre
    int target;
  };
  const Case cases[] = {
      {0, 0, 2},      // both become 1: a = 45.02
      {0, -1, 14},    // a = 314.98, not straight up
      {0, -100, 12},  // a = 270.53
      {0, 100, 4},    // a = 89.47
      {-100, 0, 8},   // a = 179.43
      {100, 0, 0},    // a = 0.57
      {100, -10, 0},  // a = 354.3: above 348 is sector 0 again
      {100, -30, 15},
      {-100, -100, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    input.mouseX = tank.x + 90 + c.dx;
    input.mouseY = tank.y + 70 + c.dy;
    turretTarget = -5;
    Tank_aim();
    EXPECT_EQ(turretTarget, c.target);
  }
}

TEST_F(Tank, AimOnlyWhileTheButtonIsHeldAndAfterTheMove) {
  input.mouseX = 190;
  input.mouseY = 400;  // straight below the centre
  lastSteerTick = now;
  Frame(50);
  EXPECT_EQ(turretTarget, 0);
  input.aim = 1;
  Frame(50);
  EXPECT_EQ(turretTarget, 4);
  EXPECT_EQ(turret.direction, 0);  // it turns at the next steering tick
}

TEST_F(Tank, CoveringTheHempCentreFlattensTheField) {
  FillRect(hullSprites.frames[0], 0, 0, 180, 140, BLACK);
  tank.x = 400 - 90;
  tank.y = 300 - 70;
  Frame(101);
  EXPECT_EQ(hempFlattened, 1);
  EXPECT_EQ(Plays(soundHemp), 1);
}

// The steering tick tests the hull frame and place shown last frame, before it turns and
// drives: only frame 0 covers the centre here.
TEST_F(Tank, HempTestSeesTheFrameAndPlaceShownLastFrame) {
  FillRect(hullSprites.frames[0], 0, 0, 180, 140, BLACK);
  struct Case {
    const char* what;
    int x, direction;
    bool turnRight, forward;
    int flattened;
  };
  const Case cases[] = {
      {"turning away from the covering frame", 310, 0, true, false, 1},
      {"turning onto the covering frame", 310, 15, true, false, 0},
      {"driving onto the centre", 211, 0, false, true, 0},  // x 221 would cover it
      {"driving off the centre", 391, 0, false, true, 1},  // x 401 no longer covers it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cars_reset();  // a standing field
    tank.x = c.x;
    tank.y = 300 - 70;
    tank.turn = tank.direction = c.direction;
    input.turnRight = c.turnRight;
    input.forward = c.forward;
    Frame(101);
    EXPECT_EQ(hempFlattened, c.flattened);
  }
}

TEST_F(Tank, ResetPutsTankAndTurretToTheStart) {
  tank = Vehicle{5, 6, 7, 8, 0, 9, 0, 9, 3, nullptr};
  turret.direction = 5;
  turretTarget = 11;
  lastShotTick = 1234;
  Tank_reset();
  EXPECT_EQ(tank.x, 100);
  EXPECT_EQ(tank.y, 100);
  EXPECT_EQ(tank.direction, 0);
  EXPECT_EQ(tank.turn, 0);
  EXPECT_EQ(tank.sprites, &hullSprites);
  EXPECT_EQ(turret.direction, 0);
  EXPECT_EQ(turret.sprites, &turretSprites);
  EXPECT_EQ(turretTarget, 0);
  EXPECT_EQ(lastShotTick, 1234u);
  EXPECT_EQ(hullSprites.colourKey, 0xFFFFFFu);
}

TEST_F(Tank, DrawsHullThenTurretAtTheTanksPlace) {
  Surface* target = NewSurface(800, 600, FILL_BLUE);
  FillRect(hullSprites.frames[3], 0, 0, 180, 140, 0x1111);
  FillRect(turretSprites.frames[5], 80, 60, 100, 80, 0x2222);
  tank.x = 200;
  tank.y = 150;
  tank.direction = 3;
  turret.direction = 5;
  EXPECT_EQ(Tank_draw(target), 1);
  EXPECT_EQ(PixelAt(target, 200, 150), 0x1111);
  EXPECT_EQ(PixelAt(target, 290, 220), 0x2222);
  EXPECT_EQ(PixelAt(target, 380, 290), FILL_BLUE);
}

}  // namespace
