// A hundred restarts leave nothing behind: the same surfaces, the same heap.
#include <gtest/gtest.h>
#include <malloc.h>

#include "app/game.h"
#include "game/world.h"
#include "gfx/display.h"
#include "loop_harness.h"

TEST(Restarts, AHundredRestartsHoldTheSameSurfacesAndHeap) {
  harness::TempDir dir;
  harness::install();
  ASSERT_EQ(Game_open(nullptr), 1);

  // Each round: a restart, a few frames with shells in flight, as a player would.
  auto round = [] {
    gameState = Restart;
    Game_pass();
    for (int f = 0; f < 3; f++) {
      Shell_fire(&liveWorld, 400, 300, f);
      gameState = Playing;
      Game_pass();
    }
  };
  for (int i = 0; i < 5; i++) round();
  const int surfaces = Vid_liveSurfaces();
  const size_t heap = mallinfo2().uordblks;
  for (int i = 0; i < 100; i++) round();
  EXPECT_EQ(Vid_liveSurfaces(), surfaces);
  // Shells in flight at the moment of measuring may differ by a few small nodes.
  EXPECT_LT(mallinfo2().uordblks, heap + 4096);

  Game_close();
  harness::uninstall();
  EXPECT_EQ(Vid_liveSurfaces(), 0);
}
