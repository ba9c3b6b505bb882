// test_tank.cpp -- steering ticks, turret, screen edge, firing and aiming
#include "game_fixture.h"

namespace {

struct Tank : GameTest {
  // One frame, `ms` milliseconds after the last.
  void Frame(uint32_t ms) {
    now += ms;
    Tank_update(&w, input, &clock, &sounds);
  }
};

TEST_F(Tank, SteersOnlyWhenMoreThan100msHavePassed) {
  input.turnRight = 1;
  w.lastSteerTick = now;
  Frame(100);
  EXPECT_EQ(w.tank.turn, 0);
  EXPECT_EQ(w.tank.direction, 0);
  Frame(1);  // 101 ms since the last tick
  EXPECT_EQ(w.tank.turn, 1);
  EXPECT_EQ(w.tank.direction, 1);
  EXPECT_EQ(w.turretTarget, 1);
  EXPECT_EQ(w.turret.direction, 1);  // a turret at rest turns with the hull
  EXPECT_EQ(w.lastSteerTick, now);
  // The tick count wraps around without a missed or extra tick.
  w.lastSteerTick = 0xFFFFFFF0u;
  now = 0x50;  // 96 ms later
  Tank_update(&w, input, &clock, &sounds);
  EXPECT_EQ(w.tank.turn, 1);
  now = 0x55;  // 101 ms
  Tank_update(&w, input, &clock, &sounds);
  EXPECT_EQ(w.tank.turn, 2);
}

TEST_F(Tank, BothTurnKeysCancelButTheTurretStillStepsAndTheTracksSound) {
  input.turnLeft = input.turnRight = 1;
  w.turretTarget = 3;
  Frame(101);
  EXPECT_EQ(w.tank.turn, 0);
  EXPECT_EQ(w.turretTarget, 3);
  EXPECT_EQ(w.turret.direction, 1);
  EXPECT_EQ(LastLoop(SFX_TURRET), 1);
  EXPECT_EQ(LastLoop(SFX_TRACKS), 1);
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
    w.turret.direction = c.from;
    w.turretTarget = (int8_t)c.target;
    std::vector<int> path;
    for (size_t i = 0; i < c.path.size(); i++) {
      Frame(101);
      path.push_back(w.turret.direction);
    }
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(LastLoop(SFX_TURRET), 0);  // at rest on its target: the turret sound stops
  }
}

TEST_F(Tank, DrivesEveryFrameForwardOrBackButNotBoth) {
  w.tank.turn = w.tank.direction = 4;
  w.lastSteerTick = now;
  input.forward = 1;
  Frame(50);
  EXPECT_EQ(w.tank.x, 100);
  EXPECT_EQ(w.tank.y, 107);
  input.backward = 1;
  Frame(50);
  EXPECT_EQ(w.tank.y, 107);
  EXPECT_EQ(LastLoop(SFX_TRACKS), 1);
  input.forward = input.backward = 0;
  Frame(50);
  EXPECT_EQ(LastLoop(SFX_TRACKS), 0);
}

// A solid hull pixel may reach column 800 and row 600 but not -1 or 801.
TEST_F(Tank, ScreenEdgeUndoesTheWholeFrame) {
  for (int f = 0; f < 16; f++) {
    HullMask(0, 50, f) = 1;     // left edge
    HullMask(179, 60, f) = 1;   // right edge
    HullMask(90, 0, f) = 1;     // top edge
    HullMask(100, 139, f) = 1;  // bottom edge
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
    w.tank.x = c.x;
    w.tank.y = c.y;
    w.tank.turn = w.tank.direction = c.turn;
    w.turret.direction = c.turn;
    w.turretTarget = (int8_t)c.turn;
    input.forward = 1;
    input.turnRight = c.turnRight;
    sounds = SfxCalls{};
    Frame(101);
    EXPECT_EQ(w.tank.x, c.endX);
    EXPECT_EQ(w.tank.y, c.endY);
    EXPECT_EQ(w.tank.turn, c.endTurn);
    EXPECT_EQ(w.tank.direction, c.endTurn);
    EXPECT_EQ(w.turret.direction, c.endTurn);
    EXPECT_EQ(w.turretTarget, c.endTurn);
    const bool undone = c.endX == c.x && c.endY == c.y;
    EXPECT_EQ(LastLoop(SFX_TRACKS), undone ? 0 : 1);
    if (undone) {
      EXPECT_EQ(LastLoop(SFX_TURRET), 0);
    }
  }
}

// Every solid pixel outside stops both loops, but a pass asks for each stop once.
TEST_F(Tank, AHullFarOutsideStopsEachLoopOnceAPass) {
  for (int c = 0; c < 180; c++)
    for (int r = 0; r < 140; r++) HullMask(c, r, 0) = 1;
  w.tank.x = -100;
  input.forward = 1;
  Frame(101);
  EXPECT_EQ(w.tank.x, -100);
  ASSERT_EQ(sounds.count, 4);
  const SfxCall turretRests{SFX_TURRET, 1, 0, -700, 0}, tracksOn{SFX_TRACKS, 1, 0, -1000, 1};
  const SfxCall turretStops{SFX_TURRET, 1, 0, 0, 0}, tracksStop{SFX_TRACKS, 1, 0, 0, 0};
  const SfxCall* expected[4] = {&turretRests, &tracksOn, &turretStops, &tracksStop};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sounds.calls[i].sound, expected[i]->sound);
    EXPECT_EQ(sounds.calls[i].loop, 1);
    EXPECT_EQ(sounds.calls[i].volume, expected[i]->volume);
    EXPECT_EQ(sounds.calls[i].on, expected[i]->on);
  }
}

TEST(GameSounds, ALoopCallLikeThatSoundsLastOneIsNotKeptAndAFullPassDropsTheRest) {
  SfxCalls calls;
  Sfx_loop(&calls, SFX_TRACKS, 0, -1000, 1);
  Sfx_loop(&calls, SFX_TURRET, 0, -700, 1);
  Sfx_loop(&calls, SFX_TRACKS, 0, -1000, 1);  // like the last tracks call: dropped
  EXPECT_EQ(calls.count, 2);
  Sfx_loop(&calls, SFX_TRACKS, 0, -1000, 0);
  Sfx_loop(&calls, SFX_TRACKS, 0, -1000, 1);  // on again after off: kept
  Sfx_play(&calls, SFX_SHOT, 0, -200);
  Sfx_play(&calls, SFX_SHOT, 0, -200);  // a sound played twice is heard twice
  EXPECT_EQ(calls.count, 6);
  for (int i = 0; i < 2 * SFX_CALLS_MAX; i++) Sfx_play(&calls, SFX_HEMP, 0, 0);
  EXPECT_EQ(calls.count, (int)SFX_CALLS_MAX);
  Sfx_play(nullptr, SFX_HEMP, 0, 0);  // nobody listening
  Sfx_loop(nullptr, SFX_TRACKS, 0, 0, 1);
}

TEST_F(Tank, TransparentHullPartsMayLeaveTheScreen) {
  HullMask(90, 70, 0) = 1;  // only the centre is solid
  w.tank.x = -80;
  input.forward = 1;
  Frame(50);
  EXPECT_EQ(w.tank.x, -70);
}

TEST_F(Tank, FiresFromItsCentreInTheTurretsDirectionAtMostOncePerSecond) {
  input.fire = 1;
  w.lastSteerTick = now;  // no steering tick in these frames
  w.lastShotTick = now - 1000;
  w.turret.direction = 4;
  w.turretTarget = 0;  // still turning: the shell leaves where the turret points now
  Frame(0);
  EXPECT_EQ(ShellList_count(w.shells), 1);
  EXPECT_EQ(w.shells->shell, nullptr);
  Frame(1);
  ASSERT_NE(w.shells->shell, nullptr);
  EXPECT_EQ(w.shells->shell->x, 100 + 90);
  EXPECT_EQ(w.shells->shell->y, 100 + 70 + 2 * 21);
  EXPECT_EQ(w.lastShotTick, now);
  EXPECT_EQ(Plays(SFX_SHOT), 1);
  Frame(50);
  EXPECT_EQ(ShellList_count(w.shells), 1);
  EXPECT_EQ(Plays(SFX_SHOT), 1);
}

TEST_F(Tank, ShotWithoutMemoryForTheShellStillCostsTheSecondAndTheSound) {
  input.fire = 1;
  ShellList_failAllocationsAfter(0);
  Frame(1001);
  EXPECT_EQ(w.lastShotTick, now);
  EXPECT_EQ(Plays(SFX_SHOT), 1);
  EXPECT_EQ(ShellList_count(w.shells), 1);
  EXPECT_EQ(w.shells->shell, nullptr);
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
    input.mouseX = w.tank.x + 90 + c.dx;
    input.mouseY = w.tank.y + 70 + c.dy;
    w.turretTarget = -5;
    Tank_aim(&w, input);
    EXPECT_EQ(w.turretTarget, c.target);
  }
}

TEST_F(Tank, AimOnlyWhileTheButtonIsHeldAndAfterTheMove) {
  input.mouseX = 190;
  input.mouseY = 400;  // straight below the centre
  w.lastSteerTick = now;
  Frame(50);
  EXPECT_EQ(w.turretTarget, 0);
  input.aim = 1;
  Frame(50);
  EXPECT_EQ(w.turretTarget, 4);
  EXPECT_EQ(w.turret.direction, 0);  // it turns at the next steering tick
  // A controller's right stick aims along its direction while the button is not held.
  input.aimX = -100;
  input.aimY = 0;
  Frame(50);
  EXPECT_EQ(w.turretTarget, 4);
  input.aim = 0;
  Frame(50);
  EXPECT_EQ(w.turretTarget, 8);
}

TEST_F(Tank, CoveringTheHempCentreFlattensTheField) {
  FillFrame(&frames.hull, 0, 0, 0, 180, 140, BLACK);
  w.tank.x = 400 - 90;
  w.tank.y = 300 - 70;
  Frame(101);
  EXPECT_EQ(w.hempFlattened, 1);
  EXPECT_EQ(Plays(SFX_HEMP), 1);
}

// The steering tick tests the hull frame and place shown last frame, before it turns and
// drives: only frame 0 covers the centre here.
TEST_F(Tank, HempTestSeesTheFrameAndPlaceShownLastFrame) {
  FillFrame(&frames.hull, 0, 0, 0, 180, 140, BLACK);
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
    Cars_reset(&w);  // a standing field
    w.tank.x = c.x;
    w.tank.y = 300 - 70;
    w.tank.turn = w.tank.direction = c.direction;
    input.turnRight = c.turnRight;
    input.forward = c.forward;
    Frame(101);
    EXPECT_EQ(w.hempFlattened, c.flattened);
  }
}

TEST_F(Tank, ResetPutsTankAndTurretToTheStart) {
  w.tank = Vehicle{5, 6, 7, 8, 0, 9, 0, 9, 3, nullptr};
  w.turret.direction = 5;
  w.turretTarget = 11;
  w.lastShotTick = 1234;
  Tank_reset(&w);
  EXPECT_EQ(w.tank.x, 100);
  EXPECT_EQ(w.tank.y, 100);
  EXPECT_EQ(w.tank.direction, 0);
  EXPECT_EQ(w.tank.turn, 0);
  EXPECT_EQ(w.tank.sprites, &frames.hull);
  EXPECT_EQ(w.turret.direction, 0);
  EXPECT_EQ(w.turret.sprites, nullptr);  // drawn only: no rule tests its pixels
  EXPECT_EQ(w.turretTarget, 0);
  EXPECT_EQ(w.lastShotTick, 1234u);
}

TEST_F(Tank, DrawsHullThenTurretAtTheTanksPlace) {
  Surface* target = NewSurface(800, 600, FILL_BLUE);
  FillRect(hullSprites.frames[3], 0, 0, 180, 140, 0x1111);
  FillRect(turretSprites.frames[5], 80, 60, 100, 80, 0x2222);
  w.tank.x = 200;
  w.tank.y = 150;
  w.tank.direction = 3;
  w.turret.direction = 5;
  EXPECT_EQ(Tank_draw(w, target), 1);
  EXPECT_EQ(PixelAt(target, 200, 150), 0x1111);
  EXPECT_EQ(PixelAt(target, 290, 220), 0x2222);
  EXPECT_EQ(PixelAt(target, 380, 290), FILL_BLUE);
}

}  // namespace
