// The input snapshot: flags, the typed character's order, the mouse.
#include <gtest/gtest.h>

#include <initializer_list>

#include "input/input.h"
#include "platform/in.h"
#include "platform/vid.h"

namespace {

// The devices need the game's window; the dummy video driver gives one.
struct InputFixture : ::testing::Test {
  // Built once for the suite, because the devices need the window; Input_update only works after
  // xxxDInput_init has returned 1.
  static void SetUpTestSuite() {
    ASSERT_TRUE(Vid_initVideo());
    ASSERT_TRUE(Vid_createWindow());
    ASSERT_EQ(xxxDInput_init(nullptr), 1);
  }
  static void TearDownTestSuite() {
    Input_release();
    Vid_shutdown();
  }
  // Each test starts with no key held and a zeroed snapshot, so no flag carries over from an
  // earlier test.
  void SetUp() override {
    In_clearAll();
    input = InputState{};
  }
  // Clears first so that only the listed keys are down, then takes exactly one snapshot.
  void hold(std::initializer_list<uint8_t> keys) {
    In_clearAll();
    for (uint8_t k : keys) In_injectKey(k, true);
    ASSERT_EQ(Input_update(), 1);
  }
};

// With several keys held, the expected character is the one checked last in the input's order, not
// the one pressed last. For example, A with B gives 'B', Return gives 1, Back gives 2, and F2
// gives none.
TEST_F(InputFixture, TypedCharacterTakesTheLastHeldKeyInTestOrder) {
  const struct {
    std::initializer_list<uint8_t> keys;
    uint8_t typed;
  } cases[] = {
      {{}, 0},
      {{DIK_A, DIK_B}, 'B'},
      {{DIK_Z, DIK_SPACE}, ' '},
      {{DIK_RETURN, DIK_Q}, 1},
      {{DIK_BACK, DIK_RETURN}, 2},
      {{DIK_A, DIK_D, DIK_I}, 'I'},
      {{DIK_F2}, 0},
  };
  for (const auto& c : cases) {
    hold(c.keys);
    EXPECT_EQ(input.typedChar, c.typed);
  }
}

TEST_F(InputFixture, FlagsFollowTheirKeysAndButtons) {
  hold({DIK_A, DIK_D, DIK_I});
  EXPECT_EQ(input.showFrameRate, 1);
  hold({DIK_A, DIK_D});
  EXPECT_EQ(input.showFrameRate, 0);
  hold({DIK_SPACE});
  EXPECT_EQ(input.fire, 1);
  EXPECT_EQ(input.typedChar, ' ');
  hold({DIK_LEFT, DIK_RIGHT, DIK_UP, DIK_DOWN, DIK_ESCAPE, DIK_RETURN, DIK_F2, DIK_F3});
  EXPECT_EQ(input.turnLeft + input.turnRight + input.forward + input.backward, 4);
  EXPECT_EQ(input.quit + input.start + input.restart + input.endRound, 4);
  EXPECT_EQ(input.fire + input.aim, 0);

  In_clearAll();
  // Mouse buttons 0 and 1 stand for fire and aim.
  In_injectButton(0, true);
  In_injectButton(1, true);
  Input_update();
  EXPECT_EQ(input.fire, 1);
  EXPECT_EQ(input.aim, 1);
  // The keypad's Enter is no key of the game.
  EXPECT_EQ(In_dikFromScancode(88 /* keypad Enter */), 0);
}

// Motion is relative and the pointer is clamped to 0..799 by 0..599. From 799, a move of -1 gives
// 798, so the rest of the 5000 was dropped.
TEST_F(InputFixture, PointerIsClampedAndMotionPastAnEdgeIsLost) {
  In_injectMouse(-500, -500);
  Input_update();
  EXPECT_EQ(input.mouseX, 0);
  EXPECT_EQ(input.mouseY, 0);
  In_injectMouse(5, 7);
  Input_update();
  EXPECT_EQ(input.mouseX, 5);
  EXPECT_EQ(input.mouseY, 7);
  In_injectMouse(5000, 5000);
  Input_update();
  EXPECT_EQ(input.mouseX, 799);
  EXPECT_EQ(input.mouseY, 599);
  In_injectMouse(-1, -1);
  Input_update();
  EXPECT_EQ(input.mouseX, 798);
  EXPECT_EQ(input.mouseY, 598);
}

}  // namespace
