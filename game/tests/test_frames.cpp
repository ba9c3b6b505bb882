// test_frames.cpp -- the rules' frames, read from the embedded pictures without SDL, hold
// exactly the pixels the display cuts from the same pictures, and the masks follow them
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frames.h"
#include "gfx/display.h"
#include "gfx/spriteset.h"
#include "platform/sys.h"

namespace {

std::vector<std::string> messages;
void keepMessage(const char* text) { messages.push_back(text); }

struct Frames : ::testing::Test {
  void SetUp() override {
    messages.clear();
    Sys_setMessageHook(keepMessage);
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    ASSERT_EQ(xxxDDraw_init(16), 1);
  }
  void TearDown() override {
    Display_release();
    SDL_Quit();
    Sys_setMessageHook(nullptr);
    EXPECT_TRUE(messages.empty()) << messages.front();
  }
};

// Every pixel of a surface, row by row.
std::vector<uint16_t> SurfacePixels(Surface* s) {
  std::vector<uint16_t> out;
  uint16_t* pixels = nullptr;
  int pitch = 0;
  if (!s || Surface_lockPixels(s, &pixels, &pitch) != 0 || !pixels) return out;
  const int w = Surface_width(s), h = Surface_height(s);
  for (int r = 0; r < h; r++)
    for (int c = 0; c < w; c++)
      out.push_back(*(const uint16_t*)((const uint8_t*)pixels + (size_t)r * pitch + 2 * c));
  Surface_unlockPixels(s);
  return out;
}

TEST_F(Frames, TheRulesFramesHoldThePixelsTheDisplayCuts) {
  const GameFrames& frames = Frames_get();
  ASSERT_TRUE(frames.ok);
  struct Case {
    const char* name;
    Surface* sheet;
    const FrameSet* set;
    const std::vector<uint8_t>* mask;  // null: the rules keep no mask of it
  };
  const Case cases[] = {
      {"BMP_PANZER", bmpPanzer, &frames.hull, &frames.hullMask},
      {"BMP_AUTO", bmpAuto, &frames.car, &frames.carMask},
      {"BMP_PLATT", bmpPlatt, &frames.flatCar, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.sheet, nullptr);
    const FrameSet& set = *c.set;
    ASSERT_EQ(set.count, 16);
    ASSERT_EQ(set.pixels.size(), (size_t)16 * set.width * set.height);
    EXPECT_EQ(set.key, 0xFFFF);
    SpriteSet cut{};
    cut.colourKey = 0xFFFFFF;
    ASSERT_EQ(SpriteSet_create(&cut, set.width, set.height, 16), 1);
    for (int row = 0; row < 4; row++) ASSERT_EQ(SpriteSet_cut(&cut, c.sheet, 4, row), 1);
    // The mask the display's frames give by the rule: transparent for 0x00FF and 0xFFFF.
    std::vector<uint8_t> mask((size_t)set.width * set.height * 16, 0);
    int differ = 0, solid = 0;
    for (int f = 0; f < 16; f++) {
      Surface* frame = SpriteSet_frame(&cut, f);
      ASSERT_NE(frame, nullptr);
      const std::vector<uint16_t> shown = SurfacePixels(frame);
      ASSERT_EQ(shown.size(), (size_t)set.width * set.height);
      for (int r = 0; r < set.height; r++)
        for (int col = 0; col < set.width; col++) {
          const uint16_t v = shown[(size_t)r * set.width + col];
          if (FrameSet_pixel(set, f, col, r) != v && differ++ < 5)
            ADD_FAILURE() << "frame " << f << " (" << col << ", " << r << "): rules "
                          << std::hex << FrameSet_pixel(set, f, col, r) << ", display " << v;
          const uint8_t m = (v == 0x00FF || v == 0xFFFF) ? 0 : 1;
          mask[((size_t)col * set.height + r) * 16 + f] = m;
          solid += m;
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(solid, 0);  // a picture, not a blank sheet
    if (c.mask) {
      ASSERT_EQ(c.mask->size(), mask.size());
      EXPECT_TRUE(*c.mask == mask);
    }
  }
  // A car's fresh canvas is the blank picture the display loads.
  Surface* blank = Bitmap_load("BMP_PLATTAUTO", 90, 60);
  ASSERT_NE(blank, nullptr);
  EXPECT_TRUE(SurfacePixels(blank) == frames.blankCanvas);
  // The explosion's frames: only their size counts in the rules.
  ASSERT_NE(bmpExplosion, nullptr);
  EXPECT_EQ(frames.explosion.width, 150);
  EXPECT_EQ(frames.explosion.height, 100);
  EXPECT_EQ(frames.explosion.count, 17);
  EXPECT_EQ(frames.explosion.key, 0x0000);
  EXPECT_GE(Surface_width(bmpExplosion), 5 * 150);
  EXPECT_GE(Surface_height(bmpExplosion), 4 * 100);
}

// The conversion to 5-6-5 keeps the top bits of each channel: the grey steps and pure colours
// of a sheet made here land on the values the display gives them.
TEST_F(Frames, EveryChannelValueConvertsAsTheDisplayConvertsIt) {
  // A 24-bit BMP of 256 x 3: row 0 red 0..255, row 1 green, row 2 blue.
  const int w = 256, h = 3;
  const size_t stride = (size_t)w * 3;
  std::vector<uint8_t> bmp(54 + stride * h, 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) bmp[at + i] = (uint8_t)(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, (uint32_t)bmp.size(), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  put(22, h, 4);  // bottom-up
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) bmp[54 + stride * (h - 1 - y) + 3 * x + (2 - y)] = (uint8_t)x;
  FrameSet rules;
  const int32_t one[1] = {1};
  ASSERT_TRUE(FrameSet_fromBmp(&rules, bmp.data(), bmp.size(), w, h, one, 1));

  Surface* decoded = Surface_fromBmp(bmp.data(), bmp.size());
  ASSERT_NE(decoded, nullptr);
  Surface* shown = Surface_create(w, h);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(Surface_copyBitmap(shown, decoded, 0, 0, 0, 0), VID_OK);
  Vid_freeSurface(decoded);
  const std::vector<uint16_t> display = SurfacePixels(shown);
  ASSERT_EQ(display.size(), rules.pixels.size());
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      SCOPED_TRACE(testing::Message() << "channel " << y << " value " << x);
      ASSERT_EQ(FrameSet_pixel(rules, 0, x, y), display[(size_t)y * w + x]);
    }
}

}  // namespace
