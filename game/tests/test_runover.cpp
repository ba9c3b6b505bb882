// test_runover.cpp -- the tank presses cars flat where solid hull covers solid car
#include <utility>

#include "game_fixture.h"

namespace {

// Car 0 alone on the field; the tank's hull is solid in a 20 x 20 block at (80..100, 60..80)
// of frame 0; the car is solid in its left half (columns 0..44) in frame 2.
struct RunOver : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    ParkCarsExcept(0);
    for (int c = 80; c < 100; c++)
      for (int r = 60; r < 80; r++) HullMask(c, r, 0) = 1;
    for (int l = 0; l < 45; l++)
      for (int k = 0; k < 60; k++) CarMask(l, k, 2) = 1;
    FillFrame(&frames.car, 2, 0, 0, 45, 60, 0x1111);
    // The flattened picture: a grey line along row 30, white elsewhere.
    FillFrame(&frames.flatCar, 2, 0, 30, 90, 31, 0x2222);
    w.cars[0].x = 300;
    w.cars[0].y = 200;
    w.cars[0].direction = 2;
    w.tank.direction = 0;
  }
  // Puts the hull block's top-left corner on car pixel (l, k).
  void TankOnCarPixel(int l, int k) {
    w.tank.x = w.cars[0].x + l - 80;
    w.tank.y = w.cars[0].y + k - 60;
  }
};

TEST_F(RunOver, PressedPixelsLandOnTheCanvasAndTheCarStops) {
  TankOnCarPixel(30, 25);  // hull block covers car pixels 30..49 x 25..44
  input.forward = 1;
  Cars_runOver(&w, input, &sounds);
  EXPECT_EQ(w.cars[0].state, Flattened);
  // First contact copies the car (white left out) onto the canvas ...
  EXPECT_EQ(Canvas(0, 10, 10), 0x1111);
  EXPECT_EQ(Canvas(0, 60, 10), WHITE);
  // ... then each pressed pixel takes the flattened picture's pixel.
  EXPECT_EQ(Canvas(0, 30, 30), 0x2222);
  EXPECT_EQ(Canvas(0, 44, 30), 0x2222);
  EXPECT_EQ(Canvas(0, 30, 25), WHITE);  // pressed where the flat picture is white
  EXPECT_EQ(Canvas(0, 29, 25), 0x1111);  // not under the hull
  EXPECT_EQ(Canvas(0, 30, 45), 0x1111);
  EXPECT_EQ(Canvas(0, 45, 30), WHITE);   // transparent car pixel: not pressed
  EXPECT_EQ(LastLoop(SFX_CRACKLE), 1);
  const int x = w.cars[0].x, y = w.cars[0].y;
  Cars_drive(&w, &clock, &sounds);
  EXPECT_EQ(w.cars[0].x, x);
  EXPECT_EQ(w.cars[0].y, y);
}

TEST_F(RunOver, OnlySolidOnSolidPresses) {
  struct Case {
    int l, k;  // where the hull block starts on the car
    bool presses;
  };
  const Case cases[] = {
      {45, 10, false},  // hull over the car's white half
      {-20, 10, false}, // block ends at column 0 exclusive
      {-19, 10, true},  // block's last column on car column 0
      {25, 60, false},  // below the car
      {25, 59, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.l << "," << c.k);
    w.cars[0].state = Driving;
    sounds = SfxCalls{};
    TankOnCarPixel(c.l, c.k);
    input.turnLeft = 1;
    Cars_runOver(&w, input, &sounds);
    EXPECT_EQ(w.cars[0].state, c.presses ? Flattened : Driving);
    EXPECT_EQ(LastLoop(SFX_CRACKLE), c.presses ? 1 : 0);
  }
}

TEST_F(RunOver, BoxesTouchingEdgeToEdgePressNothing) {
  for (int c = 0; c < 180; c++)
    for (int r = 0; r < 140; r++) HullMask(c, r, 0) = 1;
  for (int l = 0; l < 90; l++)
    for (int k = 0; k < 60; k++) CarMask(l, k, 2) = 1;
  for (auto [tx, ty] : {std::pair{300 - 180, 200}, std::pair{300, 200 - 140},
                        std::pair{390, 200}, std::pair{300, 260}}) {
    w.tank.x = tx;
    w.tank.y = ty;
    Cars_runOver(&w, input, &sounds);
    EXPECT_EQ(w.cars[0].state, Driving) << tx << "," << ty;
  }
  w.tank.x = 300 - 179;
  w.tank.y = 200;
  Cars_runOver(&w, input, &sounds);
  EXPECT_EQ(w.cars[0].state, Flattened);
}

TEST_F(RunOver, AFlattenedCarIsPressedFurtherWithoutASecondCopy) {
  TankOnCarPixel(30, 25);
  Cars_runOver(&w, input, &sounds);
  Canvas(0, 5, 5) = 0x4444;  // would be overwritten by another first-contact copy
  TankOnCarPixel(0, 25);
  Cars_runOver(&w, input, &sounds);
  EXPECT_EQ(Canvas(0, 5, 5), 0x4444);
  EXPECT_EQ(Canvas(0, 5, 30), 0x2222);
  EXPECT_EQ(w.cars[0].state, Flattened);
}

TEST_F(RunOver, CrackleOnlyWhileAMovementKeyIsHeld) {
  TankOnCarPixel(30, 25);
  Cars_runOver(&w, input, &sounds);
  EXPECT_EQ(LastLoop(SFX_CRACKLE), 0);  // standing still: pressed but silent
  EXPECT_EQ(w.cars[0].state, Flattened);
  for (int32_t InputState::*key : {&InputState::forward, &InputState::backward,
                                   &InputState::turnLeft, &InputState::turnRight}) {
    input = InputState{};
    input.*key = 1;
    Cars_runOver(&w, input, &sounds);
    EXPECT_EQ(LastLoop(SFX_CRACKLE), 1);
  }
}

TEST_F(RunOver, AShotCarIsLeftAlone) {
  w.cars[0].state = Shot;
  TankOnCarPixel(30, 25);
  input.forward = 1;
  Cars_runOver(&w, input, &sounds);
  EXPECT_EQ(w.cars[0].state, Shot);
  EXPECT_EQ(Canvas(0, 10, 10), WHITE);
  EXPECT_EQ(LastLoop(SFX_CRACKLE), 0);
}

}  // namespace
