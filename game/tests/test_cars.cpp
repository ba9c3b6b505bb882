// test_cars.cpp -- reset, steering modes, blocking, the shared random value, drawing
#include <algorithm>

#include "game/rand.h"
#include "game_fixture.h"

namespace {

// The value Cars_drive draws for car i at tick t.
int32_t DrawFor(uint32_t t, int i) {
  uint32_t state;
  Rand_seed(&state, t);
  return Rand_next(&state) + i;
}

struct Cars : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    w.tank.x = -1000;  // out of every car's way unless a test puts it back
    w.tank.y = -1000;
  }
  // A tick at which a wandering car i keeps its heading.
  uint32_t QuietTickFor(int i) {
    uint32_t t = now;
    while (DrawFor(t, i) % 20 == 10 || DrawFor(t, i) % 20 == 11) t++;
    return t;
  }
  void Place(int i, int x, int y, int direction) {
    w.cars[i].x = x;
    w.cars[i].y = y;
    w.cars[i].direction = direction;
  }
};

TEST(CarRandom, IsTheSameSequenceOnEveryMachine) {
  uint32_t state = 77, other = 5;
  Rand_seed(&state, 1);
  EXPECT_EQ(Rand_next(&state), 41);
  Rand_seed(&other, 1);  // a second generator leaves the first alone
  EXPECT_EQ(Rand_next(&other), 41);
  EXPECT_EQ(Rand_next(&state), 18467);
  EXPECT_EQ(Rand_next(&state), 6334);
  Rand_seed(&state, 0xFFFFFFFFu);
  for (int i = 0; i < 1000; i++) {
    int32_t v = Rand_next(&state);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}

TEST_F(Cars, ResetPutsEveryCarToItsStartAndClearsTheField) {
  const int start[11][3] = {{50, 500, 12},  {150, 500, 12}, {250, 500, 12}, {350, 500, 12},
                            {450, 500, 12}, {600, 480, 10}, {700, 400, 8},  {700, 300, 8},
                            {700, 200, 8},  {700, 100, 8},  {700, 10, 8}};
  for (Vehicle& car : w.cars) car = Vehicle{1, 2, 0, 0, Shot, 3, Flee, 1, 5, nullptr};
  w.explosion.direction = 4;
  w.hempFlattened = 1;
  Shell_fire(&w, 300, 300, 0);
  Shell_fire(&w, 300, 300, 4);
  Cars_reset(&w);
  for (int i = 0; i < CAR_COUNT; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.cars[i].x, start[i][0]);
    EXPECT_EQ(w.cars[i].y, start[i][1]);
    EXPECT_EQ(w.cars[i].direction, start[i][2]);
    EXPECT_EQ(w.cars[i].state, Driving);
    EXPECT_EQ(w.cars[i].mode, Wander);
    EXPECT_EQ(w.cars[i].modeTicks, 0u);
    EXPECT_EQ(w.cars[i].dx, 10);
    EXPECT_EQ(w.cars[i].dy, 0);
    EXPECT_EQ(w.cars[i].turn, 1);  // kept: every manoeuvre draws a new one
    EXPECT_EQ(w.cars[i].sprites, &frames.car);
  }
  EXPECT_EQ(w.explosion.direction, 16);
  EXPECT_EQ(w.hempFlattened, 0);
  ASSERT_NE(w.shells, nullptr);
  EXPECT_EQ(ShellList_count(w.shells), 1);
  EXPECT_EQ(w.shells->shell, nullptr);
}

TEST_F(Cars, EveryCarMovesInTheFirstFrameAfterAReset) {
  for (int i = 0; i < CAR_COUNT; i++) {
    const int x = w.cars[i].x, y = w.cars[i].y;
    Cars_drive(&w, &clock, &sounds);
    EXPECT_TRUE(w.cars[i].x != x || w.cars[i].y != y) << i;
    Cars_reset(&w);
  }
}

TEST_F(Cars, ScreenBoundsBlockTheMoveButKeepTheTurn) {
  struct Case {
    int x, y, direction;
    bool blocked;
  };
  const Case cases[] = {
      {700, 200, 0, false},  // to 710
      {701, 200, 0, true},   // to 711
      {200, 533, 4, false},  // to 540
      {200, 534, 4, true},   // to 541
      {10, 200, 8, false},   // to 0
      {9, 200, 8, true},     // to -1
      {200, 7, 12, false},   // to 0
      {200, 6, 12, true},    // to -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Cars_reset(&w);
    w.tank.x = w.tank.y = -1000;
    ParkCarsExcept(0);
    for (int i = 1; i < CAR_COUNT; i++) w.cars[i].y += 1000;  // off the field: no obstacle
    Place(0, c.x, c.y, c.direction);
    now = QuietTickFor(0);
    Cars_drive(&w, &clock, &sounds);
    EXPECT_EQ(w.cars[0].mode, c.blocked ? Avoid : Wander);
    if (c.blocked) {
      EXPECT_EQ(w.cars[0].x, c.x);
      EXPECT_EQ(w.cars[0].y, c.y);
    } else {
      EXPECT_EQ(w.cars[0].x, c.x + w.cars[0].dx);
      EXPECT_EQ(w.cars[0].y, c.y + w.cars[0].dy);
    }
  }
  // A car already in Avoid turns even when it is blocked.
  Place(0, 702, 200, 0);
  w.cars[0].mode = Avoid;
  w.cars[0].modeTicks = 1;
  w.cars[0].turn = 1;
  Cars_drive(&w, &clock, &sounds);
  EXPECT_EQ(w.cars[0].direction, 15);
  EXPECT_EQ(w.cars[0].dx, 9);
  EXPECT_EQ(w.cars[0].dy, -3);
  EXPECT_EQ(w.cars[0].x, 702);  // 711 is off limits
  EXPECT_EQ(w.cars[0].modeTicks, 2u);
}

TEST_F(Cars, OtherCarsBlockWhenTheBoxesOverlapNotWhenTheyTouch) {
  struct Case {
    int otherX, otherY, otherState;
    bool blocked;
  };
  const Case cases[] = {
      {200, 100, Driving, false},    // 110 + 90 = 200: edge to edge
      {199, 100, Driving, true},
      {199, 160, Driving, false},    // 100 + 60 = 160 below
      {199, 159, Driving, true},
      {20, 100, Driving, false},     // 20 + 90 = 110: touches on the left
      {21, 100, Shot, true},         // a crater blocks
      {199, 100, Flattened, true},   // a flattened car blocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.otherX << "," << c.otherY);
    Cars_reset(&w);
    w.tank.x = w.tank.y = -1000;
    ParkCarsExcept(0);
    for (int i = 2; i < CAR_COUNT; i++) w.cars[i].y += 1000;
    Place(0, 100, 100, 0);
    Place(1, c.otherX, c.otherY, 4);
    w.cars[1].state = c.otherState;
    now = QuietTickFor(0);
    Cars_drive(&w, &clock, &sounds);
    EXPECT_EQ(w.cars[0].x, c.blocked ? 100 : 110);
    EXPECT_EQ(w.cars[0].mode, c.blocked ? Avoid : Wander);
  }
}

TEST_F(Cars, ALaterCarSeesTheEarlierCarsNewPlace) {
  ParkCarsExcept(0);
  for (int i = 2; i < CAR_COUNT; i++) w.cars[i].y += 1000;
  w.cars[1].state = Driving;
  Place(0, 100, 100, 0);  // moves to 110
  Place(1, 200, 100, 8);  // would move to 190: now overlaps car 0 at 110
  auto turns = [](uint32_t t, int i) { return DrawFor(t, i) % 20 == 10 || DrawFor(t, i) % 20 == 11; };
  while (turns(now, 0) || turns(now, 1)) now++;
  Cars_drive(&w, &clock, &sounds);
  EXPECT_EQ(w.cars[0].x, 110);
  EXPECT_EQ(w.cars[1].x, 200);
  EXPECT_EQ(w.cars[1].mode, Avoid);
}

TEST_F(Cars, FleeFromTheTankWinsOverAvoid) {
  ParkCarsExcept(0);
  for (int i = 1; i < CAR_COUNT; i++) w.cars[i].y += 1000;
  Place(0, 701, 300, 0);  // out of bounds after the step
  w.tank.x = 600;
  w.tank.y = 250;  // and in the tank's box
  now = QuietTickFor(0);
  Cars_drive(&w, &clock, &sounds);
  EXPECT_EQ(w.cars[0].mode, Flee);
  EXPECT_EQ(w.cars[0].x, 701);  // still blocked
  // Touching the tank's box edge to edge is no contact.
  Place(0, 500, 300, 0);  // to 510: 510 + 90 = 600
  w.cars[0].mode = Wander;
  now = QuietTickFor(0);
  Cars_drive(&w, &clock, &sounds);
  EXPECT_EQ(w.cars[0].mode, Wander);
  EXPECT_EQ(w.cars[0].x, 510);
}

TEST_F(Cars, ManoeuvresTurnOneWayAndEndAfterTheirTurns) {
  struct Case {
    int mode, turns;
  };
  for (const Case c : {Case{Flee, 8}, Case{Avoid, 5}}) {
    SCOPED_TRACE(c.mode);
    Cars_reset(&w);
    w.tank.x = w.tank.y = -1000;
    ParkCarsExcept(0);
    for (int i = 1; i < CAR_COUNT; i++) w.cars[i].y += 1000;
    Place(0, 300, 250, 0);
    w.cars[0].mode = c.mode;
    w.cars[0].modeTicks = 0;
    const int32_t sense = DrawFor(now, 0) % 2 == 0 ? 1 : -1;
    for (int n = 1; n <= c.turns; n++) {
      Cars_drive(&w, &clock, &sounds);
      now += 7;  // later draws must not change the sense
      EXPECT_EQ(w.cars[0].direction, (16 + sense * n) % 16) << n;
      EXPECT_EQ(w.cars[0].mode, n < c.turns ? c.mode : Wander);
      EXPECT_EQ(w.cars[0].modeTicks, n < c.turns ? (uint32_t)n : 0u);
    }
  }
}

TEST_F(Cars, AFleeSwitchedToAvoidKeepsItsSenseAndCount) {
  ParkCarsExcept(0);
  for (int i = 1; i < CAR_COUNT; i++) w.cars[i].y += 1000;
  Place(0, 300, 250, 4);
  w.cars[0].mode = Avoid;  // set mid-flee, after six turns counter-clockwise
  w.cars[0].modeTicks = 6;
  w.cars[0].turn = 1;
  Cars_drive(&w, &clock, &sounds);
  EXPECT_EQ(w.cars[0].direction, 3);
  EXPECT_EQ(w.cars[0].mode, Wander);
  EXPECT_EQ(w.cars[0].modeTicks, 0u);
}

TEST_F(Cars, CarsInOneMillisecondShareOneRandomValue) {
  // Spread out so that nobody blocks anybody; all wander.
  for (int i = 0; i < CAR_COUNT; i++) Place(i, 20 + (i % 6) * 115, 100 + (i / 6) * 200, 4);
  const int32_t r = DrawFor(now, 0);
  int clockwise = 0, counter = 0;
  Cars_drive(&w, &clock, &sounds);
  for (int i = 0; i < CAR_COUNT; i++) {
    const int32_t m = (r + i) % 20;
    const int expected = m == 10 ? 5 : m == 11 ? 3 : 4;
    EXPECT_EQ(w.cars[i].direction, expected) << i;
    clockwise += w.cars[i].direction == 5;
    counter += w.cars[i].direction == 3;
  }
  EXPECT_LE(clockwise, 1);
  EXPECT_LE(counter, 1);
}

TEST_F(Cars, WanderingTurnsClockwiseOnTenAndCounterClockwiseOnEleven) {
  ParkCarsExcept(0);
  for (int i = 1; i < CAR_COUNT; i++) w.cars[i].y += 1000;
  const struct {
    int remainder, direction;
  } cases[] = {{9, 4}, {10, 5}, {11, 3}, {12, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remainder);
    while (DrawFor(now, 0) % 20 != c.remainder) now++;
    Place(0, 300, 250, 4);
    w.cars[0].mode = Wander;
    Cars_drive(&w, &clock, &sounds);
    EXPECT_EQ(w.cars[0].direction, c.direction);
  }
}

TEST_F(Cars, CarsOutOfPlayOrWithoutAStepStandStill) {
  for (int i = 0; i < CAR_COUNT; i++) w.cars[i].state = (i % 2) ? Shot : Flattened;
  w.cars[0].state = Driving;
  w.cars[0].dx = w.cars[0].dy = 0;
  Vehicle before[CAR_COUNT];
  std::copy(w.cars, w.cars + CAR_COUNT, before);
  Cars_drive(&w, &clock, &sounds);
  for (int i = 0; i < CAR_COUNT; i++) {
    EXPECT_EQ(w.cars[i].x, before[i].x) << i;
    EXPECT_EQ(w.cars[i].direction, before[i].direction) << i;
  }
}

TEST_F(Cars, ACarFlattensTheHempFieldEvenWhenItsMoveIsUndone) {
  FillFrame(&frames.car, 0, 0, 0, 90, 60, BLACK);
  ParkCarsExcept(0);
  for (int i = 2; i < CAR_COUNT; i++) w.cars[i].y += 1000;
  w.cars[1].state = Driving;
  w.cars[1].dx = w.cars[1].dy = 0;  // stands still, in the way
  Place(0, 320, 250, 0);        // to 330: covers (400, 300)
  Place(1, 415, 250, 0);
  now = QuietTickFor(0);
  Cars_drive(&w, &clock, &sounds);
  EXPECT_EQ(w.cars[0].x, 320);
  EXPECT_EQ(w.hempFlattened, 1);
  EXPECT_EQ(Plays(SFX_HEMP), 1);
  now += 1;
  Cars_drive(&w, &clock, &sounds);
  EXPECT_EQ(Plays(SFX_HEMP), 1);  // once per game
}

// The picture shows the cars as their drive left them: a car shot later in the pass still
// drives in it, and its crater shows from the next pass on.
TEST_F(Cars, DrawsDrivingCarsFlattenedCanvasesAndCratersAsShownInThePass) {
  Surface* target = NewSurface(800, 600, FILL_BLUE);
  Surface* crater = NewSurface(90, 60, WHITE);
  Surface_setColourKey(crater, 0xFFFFFF);
  FillRect(crater, 40, 20, 50, 30, 0x3333);
  bmpKrater = crater;
  FillRect(carSprites.frames[12], 40, 20, 50, 30, 0x1111);
  for (int y = 20; y < 30; y++)
    for (int x = 40; x < 50; x++) Canvas(1, x, y) = 0x2222;
  w.cars[1].state = w.carStateShown[1] = Flattened;
  w.cars[2].state = w.carStateShown[2] = Shot;
  w.cars[3].state = Shot;  // hit after the drive: still driving in this pass's picture
  w.cars[4].state = w.carStateShown[4] = Flattened;  // an untouched canvas shows nothing
  EXPECT_EQ(Craters_draw(w, target), 1);
  EXPECT_EQ(Cars_draw(w, target), 1);
  bmpKrater = nullptr;
  EXPECT_EQ(PixelAt(target, 50 + 45, 500 + 25), 0x1111);   // car 0 drives
  EXPECT_EQ(PixelAt(target, 150 + 45, 500 + 25), 0x2222);  // car 1 from its canvas
  EXPECT_EQ(PixelAt(target, 150 + 5, 500 + 5), FILL_BLUE); // the canvas's white is left out
  EXPECT_EQ(PixelAt(target, 250 + 45, 500 + 25), 0x3333);  // car 2 is a crater
  EXPECT_EQ(PixelAt(target, 250 + 5, 500 + 5), FILL_BLUE); // white is transparent
  EXPECT_EQ(PixelAt(target, 350 + 45, 500 + 25), 0x1111);  // car 3 as shown
  EXPECT_EQ(PixelAt(target, 450 + 45, 500 + 25), FILL_BLUE);
}

}  // namespace
