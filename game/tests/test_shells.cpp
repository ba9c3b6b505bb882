// test_shells.cpp -- the shell list, firing, flight with hits, dots, running out of memory
#include <utility>

#include "game_fixture.h"

namespace {

struct Shells : GameTest {
  // A shell standing still at (x, y) (step 0), pushed to the front of the list.
  Shell* Put(int x, int y, int dx = 0, int dy = 0) {
    // Put gives the shell to the list through ShellList_push; the test keeps only the pointer to
    // find it again.
    Shell* s = new Shell{};
    s->x = x;
    s->y = y;
    s->dx = dx;
    s->dy = dy;
    // The expectation sits inside Put, so a failed push is reported at every call site and not
    // only in the list test.
    EXPECT_EQ(ShellList_push(&w.shells, s), SHELLS_DONE);
    return s;
  }
};

TEST_F(Shells, ListKeepsItsFirstNodeAndAddsAtTheFront) {
  // The count is of nodes, so a fresh list with its single empty node counts 1.
  EXPECT_EQ(ShellList_count(w.shells), 1);
  EXPECT_EQ(ShellList_remove(&w.shells, 0), SHELLS_NOT_FOUND);  // empty
  ShellNode* first = w.shells;
  Shell* a = Put(10, 10);
  EXPECT_EQ(w.shells, first);  // the empty node takes the first shell
  EXPECT_EQ(ShellList_count(w.shells), 1);
  Shell* b = Put(20, 20);
  EXPECT_EQ(w.shells->shell, b);
  EXPECT_EQ(w.shells->next->shell, a);
  // Only indexes 0 to count-1 are found: with two shells, 2 and -1 both miss.
  EXPECT_EQ(ShellList_remove(&w.shells, 2), SHELLS_NOT_FOUND);
  EXPECT_EQ(ShellList_remove(&w.shells, -1), SHELLS_NOT_FOUND);
  EXPECT_EQ(ShellList_count(w.shells), 2);
  EXPECT_EQ(ShellList_remove(&w.shells, 0), SHELLS_DONE);
  EXPECT_EQ(w.shells->shell, a);
  EXPECT_EQ(w.shells->next, nullptr);
  // Removing the only shell still leaves a list: its first node, empty.
  EXPECT_EQ(ShellList_remove(&w.shells, 0), SHELLS_DONE);
  ASSERT_NE(w.shells, nullptr);
  EXPECT_EQ(w.shells->shell, nullptr);
  EXPECT_EQ(ShellList_count(nullptr), 0);
}

TEST_F(Shells, FireStartsTwoStepsAheadInTheGivenDirection) {
  Shell_fire(&w, 400, 300, 1);
  ASSERT_NE(w.shells->shell, nullptr);
  // Direction 1 steps (27, 9) a frame, and the shell starts two steps out: (400 + 54, 300 + 18) =
  // (454, 318).
  EXPECT_EQ(w.shells->shell->x, 400 + 2 * 27);
  EXPECT_EQ(w.shells->shell->y, 300 + 2 * 9);
  EXPECT_EQ(w.shells->shell->dx, 27);
  EXPECT_EQ(w.shells->shell->dy, 9);
}

TEST_F(Shells, FlyInThreeTruncatedSubSteps) {
  // Each third truncates toward zero: -29 / 3 = -9 and 28 / 3 = 9, so three sub-steps move (-27,
  // 27) and lose the remainders.
  Shell* s = Put(400, 300, -29, 28);  // thirds -9 and 9
  Shells_update(&w, &sounds);
  EXPECT_EQ(s->x, 400 - 27);
  EXPECT_EQ(s->y, 300 + 27);
}

TEST_F(Shells, KeptInsideTheFieldRemovedOutside) {
  struct Case {
    int x, y;
    bool kept;
  };
  const Case cases[] = {{5, 300, true},   {795, 300, true},  {400, 5, true},  {400, 580, true},
                        {4, 300, false},  {796, 300, false}, {400, 4, false}, {400, 581, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // The shells stand still (step 0), so only the bounds x 5..795 and y 5..580 decide. The
    // neighbours on both sides check that removal from the middle keeps the list linked.
    Put(400, 300);
    Shell* s = Put(c.x, c.y);
    Put(400, 310);
    Shells_update(&w, &sounds);
    EXPECT_EQ(ShellList_count(w.shells), c.kept ? 3 : 2);
    bool found = false;
    for (ShellNode* n = w.shells; n; n = n->next) found |= n->shell == s;
    EXPECT_EQ(found, c.kept);
    // Each case starts from a fresh list with one empty node.
    ShellList_free(&w.shells);
    ShellList_create(&w.shells);
  }
}

TEST_F(Shells, TheLastShellLeavingLeavesAFreshEmptyList) {
  Put(2, 300);
  Shells_update(&w, &sounds);
  ASSERT_NE(w.shells, nullptr);
  EXPECT_EQ(ShellList_count(w.shells), 1);
  EXPECT_EQ(w.shells->shell, nullptr);
  Surface* target = NewSurface(800, 600, WHITE);
  // Shells_draw returns 0 when there is no dot to draw.
  EXPECT_EQ(Shells_draw(w, target), 0);
}

TEST_F(Shells, AHitExplodesTheCarAndTheShellIsGoneInTheSameFrame) {
  FillFrame(&frames.car, 12, 0, 0, 90, 60, BLACK);
  ParkCarsExcept(0);  // car 0 at (50, 500)
  // Car 0 covers x 50..139 and y 500..559, so (95, 500) is solid. The explosion, 150 x 100, is
  // centred on the car's centre (95, 530): (20, 480).
  Put(95, 470, 0, 30);  // reaches y 480, 490, 500: hits at 500
  Shells_update(&w, &sounds);
  EXPECT_EQ(w.cars[0].state, Shot);
  EXPECT_EQ(w.explosion.direction, 0);
  EXPECT_EQ(w.explosion.x, 50 + 45 - 75);
  EXPECT_EQ(w.explosion.y, 500 + 30 - 50);
  EXPECT_EQ(Plays(SFX_EXPLOSION), 1);
  EXPECT_EQ(w.shells->shell, nullptr);
}

TEST_F(Shells, TheNewestShellWinsACarAndTheOlderFliesOnOverTheCrater) {
  FillFrame(&frames.car, 12, 0, 0, 90, 60, BLACK);
  ParkCarsExcept(0);
  Shell* older = Put(60, 510);
  // The newer shell is at the front and is tested first, so it takes the car. The older one then
  // finds only a Shot car, stays at step 0 and is not removed.
  Put(70, 520);
  Shells_update(&w, &sounds);
  EXPECT_EQ(w.cars[0].state, Shot);
  EXPECT_EQ(w.explosion.x, 50 + 45 - 75);
  ASSERT_EQ(w.shells->shell, older);
  EXPECT_EQ(w.shells->next, nullptr);
  EXPECT_EQ(older->x, 60);
  EXPECT_EQ(Plays(SFX_EXPLOSION), 1);
}

TEST_F(Shells, OneShellDestroysOneCarTwoShellsTwo) {
  FillFrame(&frames.car, 12, 0, 0, 90, 60, BLACK);
  ParkCarsExcept(0);
  w.cars[1] = w.cars[0];
  w.cars[1].state = Driving;
  w.cars[1].x = 50;  // car 1 exactly on car 0
  w.cars[1].y = 500;
  // Car 0 is tested before car 1, and one shell ends at its first hit, so one car goes per shell.
  Put(60, 510);
  Shells_update(&w, &sounds);
  EXPECT_EQ(w.cars[0].state, Shot);
  EXPECT_EQ(w.cars[1].state, Driving);
  Put(60, 510);
  Shells_update(&w, &sounds);
  EXPECT_EQ(w.cars[1].state, Shot);
}

TEST_F(Shells, AFlattenedCarIsHitWhereItsIntactFrameIsSolid) {
  FillFrame(&frames.car, 12, 0, 0, 45, 60, BLACK);  // left half solid
  ParkCarsExcept(0);
  w.cars[0].state = Flattened;  // its canvas is all white: nothing of it shows
  // The column is 100 - 50 = 50, outside the solid columns 0..44. Below, 94 - 50 = 44 is inside.
  Put(50 + 50, 510);
  Shells_update(&w, &sounds);
  EXPECT_EQ(w.cars[0].state, Flattened);
  Put(50 + 44, 510);
  Shells_update(&w, &sounds);
  EXPECT_EQ(w.cars[0].state, Shot);
}

TEST_F(Shells, AShellStartingOffTheFieldStillHitsBeforeItGoes) {
  FillFrame(&frames.car, 12, 0, 0, 90, 60, BLACK);
  ParkCarsExcept(0);
  w.cars[0].x = 0;
  Shell_fire(&w, -70, 530, 0);  // starts at -10, then 0: on the car
  // The car is hit during the sub-steps, before the shell can be removed for being off the field.
  Shells_update(&w, &sounds);
  EXPECT_EQ(w.cars[0].state, Shot);
  EXPECT_EQ(w.shells->shell, nullptr);
}

TEST_F(Shells, DotIsAFiveByFiveSquareWithoutCorners) {
  Surface* target = NewSurface(800, 600, WHITE);
  Put(100, 200);
  Put(795, 580);
  // Two dots give 1 here, so the return is not a count of dots.
  EXPECT_EQ(Shells_draw(w, target), 1);
  int black = 0;
  for (int y = 195; y <= 205; y++)
    for (int x = 95; x <= 105; x++) black += PixelAt(target, x, y) == BLACK;
  // 25 pixels less the 4 corners at (±2, ±2) leave 21.
  EXPECT_EQ(black, 21);
  for (auto [x, y] : {std::pair{98, 198}, std::pair{102, 198}, std::pair{98, 202},
                      std::pair{102, 202}}) {
    EXPECT_EQ(PixelAt(target, x, y), WHITE);
  }
  EXPECT_EQ(PixelAt(target, 99, 198), BLACK);
  EXPECT_EQ(PixelAt(target, 98, 199), BLACK);
  EXPECT_EQ(PixelAt(target, 797, 580), BLACK);
  EXPECT_EQ(PixelAt(target, 796, 582), BLACK);
  EXPECT_EQ(PixelAt(target, 797, 582), WHITE);
}

TEST_F(Shells, DotNearTheSurfaceEdgeWritesOnlyInsideIt) {
  Surface* small = NewSurface(3, 3, WHITE);  // padded rows: pitch 8 bytes for 3 pixels
  Shell_drawDot(0, 0, small);
  EXPECT_EQ(PixelAt(small, 0, 0), BLACK);
  EXPECT_EQ(PixelAt(small, 2, 1), BLACK);
  EXPECT_EQ(PixelAt(small, 2, 2), WHITE);  // a corner of the dot
  // These calls have no expectation: the test passes as long as they return.
  Shell_drawDot(-10, -10, small);
  Shell_drawDot(1, 1, nullptr);
}

TEST_F(Shells, WithoutMemoryTheGameGoesOnWithoutThatShellOrList) {
  // With 0, every allocation fails from here on.
  ShellList_failAllocationsAfter(0);
  Cars_reset(&w);  // the new list cannot be made
  EXPECT_EQ(w.shells, nullptr);
  Shell_fire(&w, 400, 300, 0);
  EXPECT_EQ(w.shells, nullptr);
  // Shells_update still returns 1 with no list at all.
  EXPECT_EQ(Shells_update(&w, &sounds), 1);
  Surface* target = NewSurface(800, 600, WHITE);
  EXPECT_EQ(Shells_draw(w, target), 0);
  EXPECT_EQ(ShellList_remove(&w.shells, 0), SHELLS_NOT_FOUND);

  ShellList_failAllocationsAfter(1);  // the shell, but not its node
  Shell_fire(&w, 400, 300, 0);
  EXPECT_EQ(w.shells, nullptr);
  ShellList_failAllocationsAfter(-1);
  Shell_fire(&w, 400, 300, 0);  // with no list the shell starts one
  ASSERT_NE(w.shells, nullptr);
  EXPECT_EQ(ShellList_count(w.shells), 1);
  // Direction 0 starts the shell two steps of 30 to the right: 400 + 60.
  EXPECT_EQ(w.shells->shell->x, 460);

  // The last shell leaving when no new list can be made leaves no list.
  w.shells->shell->x = 900;
  // With no memory, no fresh empty node can replace the last node when it goes, so the list
  // becomes null.
  ShellList_failAllocationsAfter(0);
  Shells_update(&w, &sounds);
  EXPECT_EQ(w.shells, nullptr);
}

}  // namespace
