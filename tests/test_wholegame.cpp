// One whole game headless: the bot aims at each driving car, fires and drives until none is
// left driving; the game then shows the best times, takes a name and quits.
#include <gtest/gtest.h>

#include "app/game.h"
#include "besttimes/toptimelist.h"
#include "game/world.h"
#include "loop_harness.h"
#include "replay/replay.h"

TEST(WholeGame, TheBotWinsAndTheTimeIsEntered) {
  harness::TempDir dir;
  ASSERT_TRUE(replay::start());

  bool sawBestTimes = false;
  int passes = 0;
  while (!quitRequested && passes < 100000) {
    const int32_t before = gameState;
    replay::step(replay::botInput());
    passes++;
    if (before == Playing && gameState == BestTimes) {
      sawBestTimes = true;
      for (const Vehicle& car : liveWorld.cars) EXPECT_NE(car.state, Driving);
      EXPECT_EQ(entryRow, 0);
      EXPECT_EQ(topTimeList.times[0], (int32_t)(elapsedSeconds * 100.0));
    }
  }
  EXPECT_TRUE(sawBestTimes);
  EXPECT_EQ(quitRequested, 1);
  EXPECT_STREQ(topTimeList.names[0], "BOT ");
  replay::stop();
}
