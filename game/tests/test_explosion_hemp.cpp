// test_explosion_hemp.cpp -- the explosion's timing and place; the hemp field's two pictures
#include "game_fixture.h"

namespace {

struct Explosion : GameTest {
  Surface* target = nullptr;
  void SetUp() override {
    GameTest::SetUp();
    target = NewSurface(800, 600, FILL_BLUE);
    Surface_setClipRect(target, &screen);  // clipped like the back buffer
  }
  void Step() { Explosion_step(&w, &clock); }
  Rect screen = {0, 0, 800, 600};
};

TEST_F(Explosion, StartsCentredOnTheCarWithItsSound) {
  w.explosion.direction = 9;
  w.explosion.modeTicks = 1234;
  Explosion_start(&w, 95, 530, &sounds);
  EXPECT_EQ(w.explosion.direction, 0);
  EXPECT_EQ(w.explosion.x, 20);
  EXPECT_EQ(w.explosion.y, 480);
  EXPECT_EQ(w.explosion.modeTicks, 1234u);
  ASSERT_EQ(Plays(SFX_EXPLOSION), 1);
  EXPECT_EQ(sounds.calls[0].volume, -200);
}

// Each pass shows the step the explosion stands at, then it moves on.
TEST_F(Explosion, StepsOnlyWhenMoreThan50msHavePassed) {
  Explosion_start(&w, 400, 300, &sounds);
  w.explosion.modeTicks = now;
  now += 50;
  Step();
  EXPECT_EQ(w.explosion.direction, 0);
  EXPECT_EQ(w.explosionShown, 0);
  now += 1;
  Step();
  EXPECT_EQ(w.explosionShown, 0);
  EXPECT_EQ(w.explosion.direction, 1);
  EXPECT_EQ(w.explosion.modeTicks, now);
  Step();  // at most one step per pass
  EXPECT_EQ(w.explosionShown, 1);
  EXPECT_EQ(w.explosion.direction, 1);
  // The tick count wrapping around is harmless.
  w.explosion.modeTicks = 0xFFFFFFE0u;
  now = 0x13;  // 51 ms later
  Step();
  EXPECT_EQ(w.explosion.direction, 2);
}

TEST_F(Explosion, StaysOnItsLastFrameAndKeepsRefreshingTheTimer) {
  FillRect(explosionSprites.frames[16], 0, 0, 150, 100, BLACK);
  w.explosion.direction = 16;
  now += 1000;
  Step();
  EXPECT_EQ(w.explosion.direction, 16);
  EXPECT_EQ(w.explosion.modeTicks, now);
  EXPECT_EQ(w.explosionShown, 16);
  EXPECT_EQ(Explosion_draw(w, target), 1);
  EXPECT_EQ(PixelAt(target, 0, 0), FILL_BLUE);  // the black frame leaves nothing
}

TEST_F(Explosion, IsClippedAtTheScreenEdgeAndStillRuns) {
  FillRect(explosionSprites.frames[0], 0, 0, 150, 100, 0x7777);
  Explosion_start(&w, 45, 30, &sounds);  // a car at (0, 0)
  EXPECT_EQ(w.explosion.x, -30);
  now += 51;
  Step();
  EXPECT_EQ(Explosion_draw(w, target), 1);
  EXPECT_EQ(PixelAt(target, 0, 0), 0x7777);
  EXPECT_EQ(PixelAt(target, 119, 49), 0x7777);
  EXPECT_EQ(PixelAt(target, 120, 50), FILL_BLUE);
  EXPECT_EQ(w.explosion.direction, 1);
}

// Drawing changes nothing in the world: a failed draw or a missing frame leaves the steps
// as they go.
TEST_F(Explosion, DrawingNeverMovesItAndAMissingFrameIsNotDrawn) {
  Explosion_start(&w, 400, 300, &sounds);
  w.explosionShown = 0;  // as the pass after the hit shows it
  now += 100;
  const uint64_t before = World_hash(w);
  EXPECT_EQ(Explosion_draw(w, nullptr), 0);
  explosionSprites.frames[0] = nullptr;  // released with the fixture's other surfaces
  EXPECT_EQ(Explosion_draw(w, target), 0);
  EXPECT_EQ(World_hash(w), before);
  EXPECT_EQ(w.explosion.direction, 0);
  w.explosionShown = 17;  // beyond the set: nothing is read
  EXPECT_EQ(Explosion_draw(w, target), 0);
  EXPECT_EQ(PixelAt(target, 400, 300), FILL_BLUE);
  Step();
  EXPECT_EQ(w.explosion.direction, 1);
}

// A world without explosion frames never steps it (no size to centre it on either).
TEST_F(Explosion, WithoutFramesItStandsStill) {
  w.explosion.sprites = nullptr;
  Explosion_start(&w, 400, 300, &sounds);
  EXPECT_EQ(w.explosion.x, 400);
  EXPECT_EQ(w.explosion.y, 300);
  now += 100;
  Step();
  EXPECT_EQ(w.explosion.direction, 0);
}

struct Hemp : GameTest {
  Surface* target = nullptr;
  void SetUp() override {
    GameTest::SetUp();
    target = NewSurface(800, 600, FILL_BLUE);
    bmpHanf = NewSurface(150, 150, WHITE);
    bmpHanfPlatt = NewSurface(150, 150, WHITE);
    Surface_setColourKey(bmpHanf, 0xFFFFFF);
    Surface_setColourKey(bmpHanfPlatt, 0xFFFFFF);
    FillRect(bmpHanf, 0, 0, 150, 75, 0x0700);
    FillRect(bmpHanfPlatt, 0, 0, 150, 75, 0x0300);
  }
  void TearDown() override {
    bmpHanf = bmpHanfPlatt = nullptr;
    GameTest::TearDown();
  }
};

// The flat field is drawn beneath the vehicles as the pass began, the standing one above them
// as the pass left it: in the pass it goes down neither shows.
TEST_F(Hemp, AtMostOnePictureIsDrawnInItsPlace) {
  Hemp_drawFlat(w, target);
  EXPECT_EQ(PixelAt(target, 325, 225), FILL_BLUE);
  Hemp_drawStanding(w, target);
  EXPECT_EQ(PixelAt(target, 325, 225), 0x0700);
  EXPECT_EQ(PixelAt(target, 474, 299), 0x0700);
  EXPECT_EQ(PixelAt(target, 324, 225), FILL_BLUE);
  EXPECT_EQ(PixelAt(target, 400, 300), FILL_BLUE);  // white is transparent

  // The tank rolls over the centre in a pass.
  FillFrame(&frames.hull, 0, 0, 0, 180, 140, BLACK);
  w.tank.x = 400 - 90;
  w.tank.y = 300 - 70;
  for (Vehicle& car : w.cars) car.state = Shot;  // nobody else moves
  now += 101;
  World_pass(&w, input, &clock, &sounds);
  ASSERT_EQ(w.hempFlattened, 1);
  Surface* fell = NewSurface(800, 600, FILL_BLUE);
  Hemp_drawFlat(w, fell);
  Hemp_drawStanding(w, fell);
  EXPECT_EQ(PixelAt(fell, 325, 225), FILL_BLUE);

  now += 50;
  World_pass(&w, input, &clock, &sounds);
  Hemp_drawFlat(w, fell);
  Hemp_drawStanding(w, fell);
  EXPECT_EQ(PixelAt(fell, 325, 225), 0x0300);
}

TEST_F(Hemp, FlattensOncePerGameWithOneSound) {
  Hemp_flatten(&w, &sounds);
  Hemp_flatten(&w, &sounds);
  EXPECT_EQ(w.hempFlattened, 1);
  EXPECT_EQ(Plays(SFX_HEMP), 1);
  Cars_reset(&w);
  EXPECT_EQ(w.hempFlattened, 0);
  Hemp_flatten(&w, &sounds);
  EXPECT_EQ(Plays(SFX_HEMP), 2);
}

}  // namespace
