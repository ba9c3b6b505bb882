// The real window on the dummy driver: a lost render device, the pointer at the corner,
// the focus going away and coming back.
#include <gtest/gtest.h>

#include <SDL.h>

#include "gfx/display.h"
#include "app/game.h"
#include "game/clock.h"
#include "input/devices.h"
#include "gfx/tests/surface_helpers.h"
#include "input/input.h"
#include "platform/in.h"
#include "platform/sys.h"
#include "platform/vid.h"
#include "platform/vid_internal.h"

namespace {

int messages = 0;
void countMessage(const char*) { messages++; }

struct WindowFixture : ::testing::Test {
  void SetUp() override {
    messages = 0;
    Sys_setMessageHook(countMessage);
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    ASSERT_EQ(xxxDDraw_init(16), 1);
    ASSERT_EQ(xxxDInput_init(&liveInput, nullptr), 1);
    input = InputState{};
  }
  void TearDown() override {
    Input_release(&liveInput);
    Display_release();
    SDL_Quit();
    Sys_setMessageHook(nullptr);
  }
  static void pushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  }
};

TEST_F(WindowFixture, AFlipAfterTheRenderDeviceWasResetRemakesItsTextureAndSucceeds) {
  Vid_deviceReset();  // as the pump does on SDL's render device reset
  Puffer_leeren(backBuffer, 0x42);
  EXPECT_EQ(Display_flip(), 1);
  EXPECT_FALSE(Vid_deviceWasReset());
  EXPECT_EQ(pixelAt(primarySurface, 799, 599), 0x0042);
}

TEST_F(WindowFixture, AtTheCornerOnlyTheLowerRightQuarterOfThePointerShows) {
  Puffer_leeren(backBuffer, 0x42);
  ASSERT_EQ(MousePointer_draw(input, backBuffer), 1);  // the pointer starts at (0, 0)
  // The picture's centre pixel (10, 10) lands on the corner pixel; nothing wraps.
  EXPECT_EQ(pixelAt(backBuffer, 0, 0), 0x0000);
  EXPECT_EQ(pixelAt(backBuffer, 799, 599), 0x0042);
  EXPECT_EQ(pixelAt(backBuffer, 10, 10), 0x0042);  // the picture's last drawn pixel is (19, 19)
}

TEST_F(WindowFixture, NothingIsHeldWhileTheFocusIsAwayAndReadingGoesOnWhenItComesBack) {
  Input_injectKey(&liveInput, DIK_UP, true);
  Input_injectMouse(&liveInput, 30, 40);
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Input_pump(&liveInput);
  Input_injectKey(&liveInput, DIK_LEFT, true);  // a key seen while away is not held
  for (int i = 0; i < 3; i++) EXPECT_EQ(Input_update(&liveInput), 1);
  EXPECT_EQ(input.forward + input.turnLeft, 0);
  EXPECT_EQ(input.mouseX, 0);
  EXPECT_EQ(messages, 0);

  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Input_pump(&liveInput);
  Input_injectKey(&liveInput, DIK_UP, true);
  Input_injectMouse(&liveInput, 30, 40);
  EXPECT_EQ(Input_update(&liveInput), 1);
  EXPECT_EQ(input.forward, 1);
  EXPECT_EQ(input.mouseX, 30);
  EXPECT_EQ(input.mouseY, 40);
  EXPECT_EQ(messages, 0);
}

}  // namespace

// The window's size is remembered through full screen: a run that starts full screen after
// a window of 1000 x 700 opens that window at Alt+Enter (not the 800 x 600 a new player
// gets), and a quit from full screen keeps the last window's size for the next start.
TEST(WindowSize, TheLastWindowsSizeLivesThroughFullScreenAndAQuit) {
  Sys_setMessageHook(countMessage);
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  Vid_setStartWindow(true, 1000, 700);  // the dummy driver's desktop is 1024 x 768
  ASSERT_EQ(xxxDDraw_init(16), 1);
  ASSERT_TRUE(Vid_isFullscreen());
  Vid_toggleFullscreen();
  ASSERT_FALSE(Vid_isFullscreen());
  int w = 0, h = 0;
  SDL_GetWindowSize(Vid_window(), &w, &h);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 700);
  SDL_SetWindowSize(Vid_window(), 900, 650);  // the player resizes it
  Vid_toggleFullscreen();
  ASSERT_TRUE(Vid_isFullscreen());
  Display_release();  // quit from full screen
  bool fullscreen = false;
  ASSERT_TRUE(Vid_lastWindow(&fullscreen, &w, &h));
  EXPECT_TRUE(fullscreen);
  EXPECT_EQ(w, 900);
  EXPECT_EQ(h, 650);
  // A size larger than the screen is placed as a new player's window is.
  Vid_setStartWindow(true, 2000, 1500);
  ASSERT_EQ(xxxDDraw_init(16), 1);
  Vid_toggleFullscreen();
  SDL_GetWindowSize(Vid_window(), &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  Display_release();
  Vid_setStartWindow(true, 0, 0);
  SDL_Quit();
  Sys_setMessageHook(nullptr);
}
