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
  Rect screen = {0, 0, 800, 600};
};

TEST_F(Explosion, StartsCentredOnTheCarWithItsSound) {
  explosion.direction = 9;
  explosion.modeTicks = 1234;
  Explosion_start(95, 530);
  EXPECT_EQ(explosion.direction, 0);
  EXPECT_EQ(explosion.x, 20);
  EXPECT_EQ(explosion.y, 480);
  EXPECT_EQ(explosion.modeTicks, 1234u);
  ASSERT_EQ(Plays(soundExplosion), 1);
  EXPECT_EQ(sounds[0].volume, -200);
}

TEST_F(Explosion, StepsOnlyWhenMoreThan50msHavePassed) {
  Explosion_start(400, 300);
  explosion.modeTicks = now;
  now += 50;
  EXPECT_EQ(Explosion_draw(target), 1);
  EXPECT_EQ(explosion.direction, 0);
  now += 1;
  Explosion_draw(target);
  EXPECT_EQ(explosion.direction, 1);
  EXPECT_EQ(explosion.modeTicks, now);
  Explosion_draw(target);  // at most one step per draw
  EXPECT_EQ(explosion.direction, 1);
  // The tick count wrapping around is harmless.
  explosion.modeTicks = 0xFFFFFFE0u;
  now = 0x13;  // 51 ms later
  Explosion_draw(target);
  EXPECT_EQ(explosion.direction, 2);
}

TEST_F(Explosion, StaysOnItsLastFrameAndKeepsRefreshingTheTimer) {
  FillRect(explosionSprites.frames[16], 0, 0, 150, 100, BLACK);
  explosion.direction = 16;
  now += 1000;
  EXPECT_EQ(Explosion_draw(target), 1);
  EXPECT_EQ(explosion.direction, 16);
  EXPECT_EQ(explosion.modeTicks, now);
  EXPECT_EQ(PixelAt(target, 0, 0), FILL_BLUE);  // the black frame leaves nothing
}

TEST_F(Explosion, IsClippedAtTheScreenEdgeAndStillRuns) {
  FillRect(explosionSprites.frames[0], 0, 0, 150, 100, 0x7777);
  Explosion_start(45, 30);  // a car at (0, 0)
  EXPECT_EQ(explosion.x, -30);
  now += 51;
  EXPECT_EQ(Explosion_draw(target), 1);
  EXPECT_EQ(PixelAt(target, 0, 0), 0x7777);
  EXPECT_EQ(PixelAt(target, 119, 49), 0x7777);
  EXPECT_EQ(PixelAt(target, 120, 50), FILL_BLUE);
  EXPECT_EQ(explosion.direction, 1);
}

TEST_F(Explosion, AFailedDrawSkipsTheStepAndAMissingFrameIsNotDrawn) {
  Explosion_start(400, 300);
  now += 100;
  EXPECT_EQ(Explosion_draw(nullptr), 0);
  EXPECT_EQ(explosion.direction, 0);
  explosionSprites.frames[0] = nullptr;  // released with the fixture's other surfaces
  EXPECT_EQ(Explosion_draw(target), 0);
  EXPECT_EQ(explosion.direction, 0);
  explosion.direction = 17;  // beyond the set: nothing is read
  EXPECT_EQ(Explosion_draw(target), 0);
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

TEST_F(Hemp, ExactlyOnePictureIsDrawnInItsPlace) {
  Hemp_drawFlat(target);
  EXPECT_EQ(PixelAt(target, 325, 225), FILL_BLUE);
  Hemp_drawStanding(target);
  EXPECT_EQ(PixelAt(target, 325, 225), 0x0700);
  EXPECT_EQ(PixelAt(target, 474, 299), 0x0700);
  EXPECT_EQ(PixelAt(target, 324, 225), FILL_BLUE);
  EXPECT_EQ(PixelAt(target, 400, 300), FILL_BLUE);  // white is transparent
  Hemp_flatten();
  Hemp_drawStanding(target);
  Hemp_drawFlat(target);
  EXPECT_EQ(PixelAt(target, 325, 225), 0x0300);
}

TEST_F(Hemp, FlattensOncePerGameWithOneSound) {
  Hemp_flatten();
  Hemp_flatten();
  EXPECT_EQ(hempFlattened, 1);
  EXPECT_EQ(Plays(soundHemp), 1);
  Cars_reset();
  EXPECT_EQ(hempFlattened, 0);
  Hemp_flatten();
  EXPECT_EQ(Plays(soundHemp), 2);
}

}  // namespace
