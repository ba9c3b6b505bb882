// test_spriteset_pixel.cpp -- frame sets (making, cutting, keys, failures) and pixel access
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gfx/pixel.h"
#include "gfx/spriteset.h"
#include "platform/sys.h"
#include "platform/vid.h"

namespace {

// Filled by the message hook so a test can count and read every Sys_message call; SetUp empties it
// before each test.
std::vector<std::string> messages;
void RecordMessage(const char* text) { messages.push_back(text); }

// Every surface a test makes through New, or hands over with Keep, is released in TearDown, after
// the message hook is removed.
struct Gfx : ::testing::Test {
  std::vector<Surface*> made;
  void SetUp() override {
    messages.clear();
    Sys_setMessageHook(RecordMessage);
  }
  void TearDown() override {
    // Turns off the surface-failure setting again, so a test that stops early does not make later
    // allocations fail.
    Vid_failSurfacesAfter(-1);
    Sys_setMessageHook(nullptr);
    for (Surface* s : made) Surface_release(s);
  }
  // Fills through the pitch, so rows that are wider in memory than the picture still get every
  // visible pixel set.
  Surface* New(int w, int h, uint16_t value) {
    Surface* s = Surface_create(w, h);
    EXPECT_NE(s, nullptr);
    made.push_back(s);
    uint16_t* p;
    int pitch;
    EXPECT_EQ(Surface_lockPixels(s, &p, &pitch), 0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) p[y * (pitch / 2) + x] = value;
    Surface_unlockPixels(s);
    return s;
  }
  // A set does not release its own frames. Null frames, left by a failed create, are skipped.
  void Keep(const SpriteSet& set) {
    for (int k = 0; k < set.frameCount; k++)
      if (set.frames[k]) made.push_back(set.frames[k]);
  }
  uint16_t At(Surface* s, int x, int y) {
    // Pixel_get leaves its output as it was when it reads nothing, so 0x5A5A comes back for a
    // point it could not read.
    uint16_t v = 0x5A5A;
    Pixel_get(x, y, &v, s);
    return v;
  }
};

TEST_F(Gfx, CreateCapsTheCountAt50AndKeysEveryFrame) {
  SpriteSet set{};
  set.colourKey = 0xFFFFFF;
  EXPECT_EQ(SpriteSet_create(&set, 4, 3, 60), 1);
  Keep(set);
  EXPECT_EQ(set.frameCount, 50);
  EXPECT_EQ(set.filled, 0);
  EXPECT_EQ(set.width, 4);
  EXPECT_EQ(set.height, 3);
  for (int k = 0; k < 50; k++) {
    ASSERT_NE(set.frames[k], nullptr) << k;
    EXPECT_EQ(Surface_width(set.frames[k]), 4);
    EXPECT_EQ(Surface_height(set.frames[k]), 3);
    // White (0xFFFFFF) matched to the 16-bit format is 0xFFFF, so every frame carries that key
    // value.
    EXPECT_EQ(Surface_keyValue(set.frames[k]), 0xFFFFu);
  }
  EXPECT_TRUE(messages.empty());

  SpriteSet none{};
  EXPECT_EQ(SpriteSet_create(&none, 4, 3, 0), 1);
  EXPECT_EQ(none.frameCount, 0);
  // With n = 0 the loop never runs and the sheet is never read, so a null sheet still gives 1.
  EXPECT_EQ(SpriteSet_cut(&none, nullptr, 0, 0), 1);
  EXPECT_EQ(none.filled, 0);
}

TEST_F(Gfx, AFailedThirdFrameShowsOneMessageAndLeavesTheRestNull) {
  SpriteSet set{};
  set.colourKey = 0x000000;
  // The third Surface_create returns null. Create stops there, so frames 2 to 15 keep the null the
  // first loop gave them, while frameCount stays 16.
  Vid_failSurfacesAfter(2);
  EXPECT_EQ(SpriteSet_create(&set, 4, 3, 16), 0);
  Vid_failSurfacesAfter(-1);
  Keep(set);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Create Offscreen-Surface failed");
  ASSERT_NE(set.frames[0], nullptr);
  ASSERT_NE(set.frames[1], nullptr);
  EXPECT_EQ(Surface_keyValue(set.frames[1]), 0u);
  for (int k = 2; k < 16; k++) EXPECT_EQ(set.frames[k], nullptr) << k;
  EXPECT_EQ(set.frameCount, 16);
  EXPECT_EQ(set.filled, 0);
  EXPECT_EQ(SpriteSet_frame(&set, 2), nullptr);
  // A cut into the missing frames fails after the two that exist.
  Surface* sheet = New(16, 3, 0x1234);
  // Room is 16 and 0 + 4 fits, so the cut is not refused at the start. Frames 0 and 1 are filled,
  // then the copy into null frame 2 fails.
  EXPECT_EQ(SpriteSet_cut(&set, sheet, 4, 0), 0);
  EXPECT_EQ(set.filled, 2);
}

// A sheet of 5 x 4 cells of 3 x 2 pixels; each cell's pixels hold 0x100 * row + column.
struct Cut : Gfx {
  Surface* sheet = nullptr;
  void SetUp() override {
    Gfx::SetUp();
    // The 15 x 8 sheet holds 5 x 4 cells of 3 x 2 pixels. For example, pixel (4, 3) lies in row 3
    // / 2 = 1 and column 4 / 3 = 1, so it holds 0x101.
    sheet = New(15, 8, 0);
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 15; x++) Pixel_put(x, y, (uint16_t)(0x100 * (y / 2) + x / 3), sheet);
  }
  uint16_t Cell(const SpriteSet& set, int k) {
    uint16_t v = At(set.frames[k], 0, 0);
    // Checks the opposite corner of the frame, so a source rectangle one pixel off would show a
    // neighbouring cell's value.
    EXPECT_EQ(At(set.frames[k], 2, 1), v) << k;  // the whole cell, not a neighbour's part
    return v;
  }
};

TEST_F(Cut, FramesAreNumberedRowByRowAcrossCuts) {
  SpriteSet set{};
  set.colourKey = 0xFFFFFF;
  ASSERT_EQ(SpriteSet_create(&set, 3, 2, 17), 1);
  Keep(set);
  for (int row = 0; row < 3; row++) EXPECT_EQ(SpriteSet_cut(&set, sheet, 4, row), 1);
  EXPECT_EQ(set.filled, 12);
  EXPECT_EQ(SpriteSet_cut(&set, sheet, 5, 3), 1);
  EXPECT_EQ(set.filled, 17);
  // Frame 5 is the second cell (i = 1) of the cut of row 1. Its source is (3, 2) to (6, 4), which
  // holds 0x101.
  EXPECT_EQ(Cell(set, 5), 0x101);  // from (width, height) to (2 width, 2 height)
  for (int k = 0; k < 12; k++) EXPECT_EQ(Cell(set, k), 0x100 * (k / 4) + k % 4) << k;
  for (int k = 12; k < 17; k++) EXPECT_EQ(Cell(set, k), 0x300 + (k - 12)) << k;
}

TEST_F(Cut, ACutBeyondTheCreatedFramesIsRefused) {
  SpriteSet set{};
  ASSERT_EQ(SpriteSet_create(&set, 3, 2, 6), 1);
  Keep(set);
  EXPECT_EQ(SpriteSet_cut(&set, sheet, 4, 0), 1);
  // 4 + 4 = 8 is more than the 6 frames, so the cut is refused before any copy and filled stays 4.
  EXPECT_EQ(SpriteSet_cut(&set, sheet, 4, 1), 0);  // would fill frames 6 and 7
  EXPECT_EQ(set.filled, 4);
  EXPECT_EQ(Cell(set, 3), 0x003);
  EXPECT_EQ(SpriteSet_cut(&set, sheet, 2, 1), 1);
  EXPECT_EQ(set.filled, 6);
  EXPECT_EQ(SpriteSet_cut(&set, sheet, 1, 2), 0);
  EXPECT_EQ(set.filled, 6);

  SpriteSet full{};
  ASSERT_EQ(SpriteSet_create(&full, 1, 1, 60), 1);
  Keep(full);
  Surface* wide = New(60, 1, 7);
  // Room is min(50, 50) = 50. A cut of 51 is refused, 50 fits exactly, and then 50 + 1 does not
  // fit.
  EXPECT_EQ(SpriteSet_cut(&full, wide, 51, 0), 0);
  EXPECT_EQ(SpriteSet_cut(&full, wide, 50, 0), 1);
  EXPECT_EQ(SpriteSet_cut(&full, wide, 1, 0), 0);
  EXPECT_EQ(full.filled, 50);
}

TEST_F(Cut, ACopyOutsideTheSheetStopsTheCut) {
  SpriteSet set{};
  ASSERT_EQ(SpriteSet_create(&set, 3, 2, 16), 1);
  Keep(set);
  // The sheet is 15 wide, so the sixth cell's source (15 to 18) is outside it. Five frames are
  // filled before that copy fails.
  EXPECT_EQ(SpriteSet_cut(&set, sheet, 6, 0), 0);  // the sixth cell lies beyond the sheet
  EXPECT_EQ(set.filled, 5);
  // Room still allows one more frame, so it is the copy from the null sheet that fails, and filled
  // stays at 5.
  EXPECT_EQ(SpriteSet_cut(&set, nullptr, 1, 1), 0);
  EXPECT_EQ(set.filled, 5);
}

TEST_F(Gfx, FramesDrawWithTheirSetsKeyLeftOut) {
  struct Case {
    uint32_t key;
    uint16_t transparent, solid;
  };
  // Each case pairs a key with the pixel value it stands for. Frames get the key at create, before
  // the cut, so the keyed copy leaves the target's 0x00FF showing where the key was.
  for (const Case c : {Case{0xFFFFFF, 0xFFFF, 0x0000}, Case{0x000000, 0x0000, 0xFFFF}}) {
    SCOPED_TRACE(c.key);
    Surface* sheet = New(2, 1, c.transparent);
    Pixel_put(1, 0, c.solid, sheet);
    SpriteSet set{};
    set.colourKey = c.key;
    ASSERT_EQ(SpriteSet_create(&set, 2, 1, 1), 1);
    Keep(set);
    ASSERT_EQ(SpriteSet_cut(&set, sheet, 1, 0), 1);
    Surface* target = New(2, 1, 0x00FF);
    Rect r = {0, 0, 2, 1};
    ASSERT_EQ(Surface_blit(target, &r, SpriteSet_frame(&set, 0), &r, 1), 0);
    EXPECT_EQ(At(target, 0, 0), 0x00FF);
    EXPECT_EQ(At(target, 1, 0), c.solid);
  }
}

TEST_F(Gfx, PixelsAreAddressedThroughThePitch) {
  Surface* s = New(3, 2, 0);
  uint16_t* p;
  int pitch;
  ASSERT_EQ(Surface_lockPixels(s, &p, &pitch), 0);
  Surface_unlockPixels(s);
  // Three 16-bit pixels take 6 bytes. Only a pitch above that makes the start of row 1 differ from
  // element 3.
  ASSERT_GT(pitch, 6) << "this test needs a padded row";
  EXPECT_EQ(Pixel_put(0, 1, 0xBEEF, s), 1);
  ASSERT_EQ(Surface_lockPixels(s, &p, &pitch), 0);
  // The pitch is in bytes; halving it gives the index in 16-bit pixels.
  EXPECT_EQ(p[pitch / 2], 0xBEEF);  // the start of the second row
  EXPECT_EQ(p[3], 0);               // not element 0 + 1 x width
  Surface_unlockPixels(s);
  EXPECT_EQ(At(s, 0, 1), 0xBEEF);
}

TEST_F(Gfx, PixelValuesRoundTripUnchangedAtEveryCorner) {
  Surface* s = New(5, 4, 0);
  const uint16_t values[] = {0x0000, 0xFFFF, 0x00FF, 0x8001, 0x7FFE};
  for (auto [x, y] : {std::pair{0, 0}, std::pair{4, 0}, std::pair{0, 3}, std::pair{4, 3}}) {
    for (uint16_t v : values) {
      EXPECT_EQ(Pixel_put(x, y, v, s), 1);
      uint16_t out = 0;
      EXPECT_EQ(Pixel_get(x, y, &out, s), 1);
      EXPECT_EQ(out, v) << x << "," << y;
    }
  }
  // The surface is unlocked again: it can be copied at once.
  Surface* target = New(5, 4, 0);
  Rect r = {0, 0, 5, 4};
  EXPECT_EQ(Surface_blit(target, &r, s, &r, 0), 0);
  EXPECT_EQ(At(target, 4, 3), 0x7FFE);
}

TEST_F(Gfx, PixelsOutsideTheSurfaceOrWithoutOneAreNotTouched) {
  Surface* s = New(3, 2, 0x1111);
  // Each point lies just past one edge, except the last, which is far outside in both directions.
  for (auto [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{3, 0}, std::pair{0, 2},
                      std::pair{3, 1}, std::pair{-100000, 5}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_EQ(Pixel_put(x, y, 0x2222, s), 0);
    uint16_t out = 0x3333;
    EXPECT_EQ(Pixel_get(x, y, &out, s), 0);
    EXPECT_EQ(out, 0x3333);
  }
  uint16_t* p;
  int pitch;
  ASSERT_EQ(Surface_lockPixels(s, &p, &pitch), 0);
  // Walks both rows through the pitch and checks only the first 3 pixels of each, skipping the row
  // padding.
  for (int i = 0; i < pitch / 2 * 2; i++) {
    if (i % (pitch / 2) < 3) {
      EXPECT_EQ(p[i], 0x1111) << i;
    }
  }
  Surface_unlockPixels(s);
  uint16_t out = 0x3333;
  // A null surface is turned away before its size is read, and the output keeps 0x3333.
  EXPECT_EQ(Pixel_put(0, 0, 1, nullptr), 0);
  EXPECT_EQ(Pixel_get(0, 0, &out, nullptr), 0);
  EXPECT_EQ(out, 0x3333);
}

}  // namespace
