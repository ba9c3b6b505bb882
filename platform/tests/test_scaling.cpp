// The picture on the window: fitted to the drawable, letterboxed, scaled sharply; Alt+Enter.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "gfx/display.h"
#include "app/game.h"
#include "game/clock.h"
#include "input/devices.h"
#include "input/input.h"
#include "platform/in.h"
#include "platform/sys.h"
#include "platform/vid_internal.h"

namespace {

TEST(Fit, ThePictureKeepsItsAspectAndTheWholeMultipleFits) {
  struct Case {
    int w, h;
    Rect where;
    int scale;     // the largest whole multiple that fits (the window's)
    int prescale;  // the nearest-pixel multiple before the linear step down
  } cases[] = {
      {800, 600, {0, 0, 800, 600}, 1, 1},
      {1024, 768, {0, 0, 1024, 768}, 1, 2},
      {1920, 1080, {240, 0, 1680, 1080}, 1, 2},
      {1600, 1200, {0, 0, 1600, 1200}, 2, 2},
      {2560, 1440, {320, 0, 2240, 1440}, 2, 3},
      {3840, 2160, {480, 0, 3360, 2160}, 3, 4},
      {1000, 600, {100, 0, 900, 600}, 1, 1},
      {800, 1000, {0, 200, 800, 800}, 1, 1},
      {640, 480, {0, 0, 640, 480}, 1, 1},  // smaller than the picture: at least 1
      {2000, 1500, {0, 0, 2000, 1500}, 2, 3},
  };
  for (const Case& c : cases) {
    Rect r{};
    EXPECT_EQ(Vid_fit(c.w, c.h, &r), c.scale) << c.w << "x" << c.h;
    EXPECT_EQ(Vid_prescale(r.right - r.left, r.bottom - r.top), c.prescale) << c.w << "x" << c.h;
    EXPECT_EQ(r.left, c.where.left) << c.w << "x" << c.h;
    EXPECT_EQ(r.top, c.where.top) << c.w << "x" << c.h;
    EXPECT_EQ(r.right, c.where.right) << c.w << "x" << c.h;
    EXPECT_EQ(r.bottom, c.where.bottom) << c.w << "x" << c.h;
  }
}

TEST(Fit, TheWindowWithItsFrameFitsTheUsableAreaCentred) {
  struct Case {
    Rect usable, frame, window;
  } cases[] = {
      // openbox's frame on a 1600 x 1200 screen: 1600 x 1200 and the frame would not fit.
      {{0, 0, 1600, 1200}, {1, 20, 1, 5}, {400, 307, 1200, 907}},
      {{0, 0, 1600, 1200}, {0, 0, 0, 0}, {0, 0, 1600, 1200}},  // no frame: the whole screen
      // a panel of 30 at the top of 2560 x 1440
      {{0, 30, 2560, 1440}, {1, 20, 1, 5}, {480, 142, 2080, 1342}},
      {{0, 0, 1920, 1050}, {2, 24, 2, 2}, {560, 236, 1360, 836}},
      // a second display to the right
      {{1920, 0, 3520, 1200}, {1, 20, 1, 5}, {2320, 307, 3120, 907}},
      // too small even for 800 x 600: the frame stays on the display
      {{0, 0, 800, 600}, {1, 20, 1, 5}, {1, 20, 801, 620}},
  };
  for (const Case& c : cases) {
    const Rect r = Vid_placeWindow(c.usable, c.frame);
    EXPECT_EQ(r.left, c.window.left) << c.usable.right << "x" << c.usable.bottom;
    EXPECT_EQ(r.top, c.window.top) << c.usable.right << "x" << c.usable.bottom;
    EXPECT_EQ(r.right, c.window.right) << c.usable.right << "x" << c.usable.bottom;
    EXPECT_EQ(r.bottom, c.window.bottom) << c.usable.right << "x" << c.usable.bottom;
  }
}

// The three scalings: where the picture goes and the multiple it is first scaled to.
TEST(Fit, EachScalingPlacesThePictureItsOwnWay) {
  const struct {
    int scaling, w, h;
    Rect where;
    int multiple;
  } cases[] = {
      {VID_SCALING_SHARP, 1920, 1080, {240, 0, 1680, 1080}, 2},
      {VID_SCALING_WHOLE, 1920, 1080, {560, 240, 1360, 840}, 1},   // 1x, black all round
      {VID_SCALING_WHOLE, 2560, 1440, {480, 120, 2080, 1320}, 2},
      {VID_SCALING_WHOLE, 1600, 1200, {0, 0, 1600, 1200}, 2},
      {VID_SCALING_WHOLE, 640, 480, {0, 0, 640, 480}, 1},          // smaller: fitted, as sharp
      {VID_SCALING_SMOOTH, 1920, 1080, {240, 0, 1680, 1080}, 1},   // linear from 1x
      {VID_SCALING_SMOOTH, 1600, 1200, {0, 0, 1600, 1200}, 1},
  };
  for (const auto& c : cases) {
    Rect r;
    EXPECT_EQ(Vid_layout(c.scaling, c.w, c.h, &r), c.multiple) << c.scaling << " " << c.w;
    EXPECT_EQ(r.left, c.where.left) << c.scaling << " " << c.w;
    EXPECT_EQ(r.top, c.where.top) << c.scaling << " " << c.w;
    EXPECT_EQ(r.right, c.where.right) << c.scaling << " " << c.w;
    EXPECT_EQ(r.bottom, c.where.bottom) << c.scaling << " " << c.w;
  }
}

struct ScreenFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    ASSERT_EQ(xxxDDraw_init(16), 1);
    ASSERT_EQ(xxxDInput_init(&liveInput, nullptr), 1);
  }
  void TearDown() override {
    Input_release(&liveInput);
    Display_release();
    SDL_Quit();
  }
  // Bands of `width` game columns alternate white and black.
  static void stripes(int width = 1) {
    uint16_t* p;
    int pitch;
    ASSERT_EQ(Surface_lockPixels(backBuffer, &p, &pitch), 0);
    for (int y = 0; y < 600; y++)
      for (int x = 0; x < 800; x++) p[y * pitch / 2 + x] = (x / width) & 1 ? 0x0000 : 0xFFFF;
    Surface_unlockPixels(backBuffer);
  }
  // The window at w x h, the picture shown, one row of the screen's green channel read back.
  static std::vector<int> showRow(int w, int h, int y) {
    if (Vid_isFullscreen()) Vid_toggleFullscreen();
    SDL_SetWindowSize(Vid_window(), w, h);
    SDL_PumpEvents();
    Display_flip();
    std::vector<Uint32> row(w);
    SDL_Rect r{0, y, w, 1};
    // The software renderer keeps the presented picture; read it back.
    SDL_RenderReadPixels(Vid_renderer(), &r, SDL_PIXELFORMAT_ARGB8888, row.data(), w * 4);
    std::vector<int> green(w);
    for (int x = 0; x < w; x++) green[x] = (int)((row[x] >> 8) & 0xFF);
    return green;
  }
  static void altEnter() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    Input_pump(&liveInput);
  }
};

TEST_F(ScreenFixture, AWholeMultipleIsPureNearestPixel) {
  stripes();
  const std::vector<int> g = showRow(1600, 1200, 500);
  // Read back through the renderer: its 5-6-5 conversion may end a step short of 255.
  for (int x = 0; x < 1600; x++) ASSERT_NEAR(g[x], (x / 2) & 1 ? 0 : 255, 1) << x;
}

TEST_F(ScreenFixture, AFractionalFactorGivesEveryGamePixelTheSameWidth) {
  stripes();
  // 2.5 screen pixels per game pixel: nearest pixel alone would make 2 and 3 alternate.
  const std::vector<int> g = showRow(2000, 1500, 700);
  for (int column = 4; column < 796; column += 2) {  // each white game column
    const int from = column * 5 / 2 - 1, to = (column + 1) * 5 / 2 + 1;
    int sum = 0;
    for (int x = from; x <= to; x++) sum += g[x];
    EXPECT_NEAR(sum / 255.0, 2.5, 0.25) << "game column " << column;
    // Inside a column the middle is not blurred away.
    EXPECT_GE(g[column * 5 / 2 + 1], 254) << "game column " << column;
  }
}

TEST_F(ScreenFixture, AtAFractionalFactorAnEdgeIsAtMostOneScreenPixelSoft) {
  stripes(3);
  // 1.8 is the factor of full screen at 1920 x 1080; 1.28 at 1024 x 768; 2.4 at 2560 x 1440.
  for (int w : {1440, 1024, 1920}) {
    const std::vector<int> g = showRow(w, w * 3 / 4, 100);
    int edges = 0, soft = 0;
    for (int x = 0; x < w; x++) {
      if (g[x] > 3 && g[x] < 252) {
        soft++;
        ASSERT_LE(soft, 1) << "window " << w << " at " << x;
      } else {
        if (x > 0 && (g[x] > 127) != (g[x - soft - 1] > 127)) edges++;
        soft = 0;
      }
    }
    EXPECT_GE(edges, 800 / 3 - 1) << "window " << w;  // no band blurred away
  }
}

// Whole multiples only: pure nearest pixel at 2x in a 1700 x 1300 window, black around; smooth:
// linear from 1x, so a one-pixel stripe pattern at 2x is blurred.
TEST_F(ScreenFixture, WholeMultiplesStayPureAndSmoothIsLinear) {
  stripes();
  Vid_setScaling(VID_SCALING_WHOLE);
  std::vector<int> g = showRow(1700, 1300, 650);
  for (int x = 0; x < 50; x++) ASSERT_EQ(g[x], 0) << x;
  for (int x = 50; x < 1650; x++) ASSERT_NEAR(g[x], ((x - 50) / 2) & 1 ? 0 : 255, 1) << x;
  for (int x = 1650; x < 1700; x++) ASSERT_EQ(g[x], 0) << x;
  Vid_setScaling(VID_SCALING_SMOOTH);
  g = showRow(1600, 1200, 600);
  int between = 0;
  for (int x = 0; x < 1600; x++) between += g[x] > 3 && g[x] < 252;
  EXPECT_GT(between, 1200);  // nearly every pixel lies between two stripes' colours
  Vid_setScaling(VID_SCALING_SHARP);
}

TEST_F(ScreenFixture, AWiderWindowGetsBlackBarsAndTheWholePicture) {
  Surface_fillValue(backBuffer, 0x07E0);
  const std::vector<int> g = showRow(1000, 600, 300);
  for (int x = 0; x < 100; x++) ASSERT_EQ(g[x], 0) << x;
  for (int x = 100; x < 900; x++) ASSERT_GE(g[x], 250) << x;  // 6-bit green, read back
  for (int x = 900; x < 1000; x++) ASSERT_EQ(g[x], 0) << x;
}

TEST_F(ScreenFixture, AltEnterSwitchesToAWindowAndBackAndItsReturnIsNotAKey) {
  ASSERT_TRUE(Vid_isFullscreen());
  altEnter();
  EXPECT_FALSE(Vid_isFullscreen());
  int w = 0, h = 0;
  SDL_GetWindowSize(Vid_window(), &w, &h);
  EXPECT_EQ(w, 800);  // the largest whole multiple that fits the dummy's 1024 x 768
  EXPECT_EQ(h, 600);
  EXPECT_TRUE(SDL_GetWindowFlags(Vid_window()) & SDL_WINDOW_RESIZABLE);
  ASSERT_EQ(Input_update(&liveInput), 1);
  EXPECT_EQ(input.start, 0);
  altEnter();
  EXPECT_TRUE(Vid_isFullscreen());

  // A plain Return is still the game's.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  SDL_PushEvent(&e);
  Input_pump(&liveInput);
  ASSERT_EQ(Input_update(&liveInput), 1);
  EXPECT_EQ(input.start, 1);
}

}  // namespace
