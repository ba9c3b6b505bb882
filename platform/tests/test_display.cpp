// Copy rules, colour keys and fills of the display's surfaces.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/display.h"
#include "gfx/tests/surface_helpers.h"

namespace {

// Frees the surface when the object leaves scope, so a failed ASSERT that returns early from a
// test does not leave it behind.
struct Owned {
  Surface* s;
  explicit Owned(int w, int h) : s(Vid_allocSurface(w, h)) {}
  ~Owned() { Vid_freeSurface(s); }
};

TEST(Blit, SourceRectangleOutsideTheSourceFailsAndDrawsNothing) {
  Owned src(10, 10), dst(20, 20);
  Surface_fillValue(src.s, 0x1234);
  Surface_fillValue(dst.s, 0);
  // Each source rectangle leaves the 10 x 10 source on one side: left -1, right 11, right and
  // bottom 15, bottom 11. The destination gets the same size at the origin, so only the source is
  // out of range.
  const Rect cases[] = {{-1, 0, 9, 10}, {0, 0, 11, 10}, {5, 5, 15, 15}, {0, 1, 10, 11}};
  for (const Rect& r : cases) {
    const Rect d{0, 0, r.right - r.left, r.bottom - r.top};
    EXPECT_NE(Vid_copyRect(dst.s, &d, src.s, &r, false), 0);
  }
  // Every pixel of the destination is checked, which shows that a refused copy writes nothing, not
  // even the part of the rectangle that lay inside.
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++) ASSERT_EQ(pixelAt(dst.s, x, y), 0);
}

TEST(Blit, OnlyTheClippedSurfaceTakesADestinationPartlyOutside) {
  Owned src(10, 10), plain(20, 20), clipped(20, 20);
  Surface_fillValue(src.s, 0xABCD);
  Surface_fillValue(plain.s, 0);
  Surface_fillValue(clipped.s, 0);
  const Rect clip{0, 0, 20, 20};
  Surface_setClipRect(clipped.s, &clip);
  const Rect s{0, 0, 10, 10};
  // d spans x -5 to 5 and y 15 to 25, so it leaves the 20 x 20 destination at the left and the
  // bottom. Only its 5 x 5 corner from (0,15) to (4,19) is inside.
  const Rect d{-5, 15, 5, 25};
  EXPECT_NE(Vid_copyRect(plain.s, &d, src.s, &s, false), 0);
  EXPECT_EQ(pixelAt(plain.s, 0, 15), 0);
  // With a clip rectangle the copy succeeds and draws only that corner; (5,19) and (0,14) lie just
  // past it and keep 0.
  EXPECT_EQ(Vid_copyRect(clipped.s, &d, src.s, &s, false), 0);
  EXPECT_EQ(pixelAt(clipped.s, 0, 15), 0xABCD);
  EXPECT_EQ(pixelAt(clipped.s, 4, 19), 0xABCD);
  EXPECT_EQ(pixelAt(clipped.s, 5, 19), 0);
  EXPECT_EQ(pixelAt(clipped.s, 0, 14), 0);
}

TEST(Blit, KeyedCopySkipsExactlyTheKey) {
  Owned src(4, 1), dst(4, 1);
  setPixel(src.s, 0, 0, 0xFFFF);
  setPixel(src.s, 1, 0, 0xFFFE);
  setPixel(src.s, 2, 0, 0x0000);
  setPixel(src.s, 3, 0, 0x7FFF);
  // 0xFFFE differs from the key only in its lowest bit, so this pixel shows that the key is
  // compared exactly.
  Surface_setKeyValue(src.s, 0xFFFF);
  Surface_fillValue(dst.s, 0x1111);
  const Rect r{0, 0, 4, 1};
  ASSERT_EQ(Vid_copyRect(dst.s, &r, src.s, &r, true), 0);
  EXPECT_EQ(pixelAt(dst.s, 0, 0), 0x1111);
  EXPECT_EQ(pixelAt(dst.s, 1, 0), 0xFFFE);
  EXPECT_EQ(pixelAt(dst.s, 2, 0), 0x0000);
  EXPECT_EQ(pixelAt(dst.s, 3, 0), 0x7FFF);
  // The same surface copied without the key brings every pixel.
  ASSERT_EQ(Vid_copyRect(dst.s, &r, src.s, &r, false), 0);
  EXPECT_EQ(pixelAt(dst.s, 0, 0), 0xFFFF);
}

// Every same-size copy, keyed or not, clipped or not, at odd widths and offsets (the copy
// runs in vector blends), gives exactly the pixels of a plain pixel-by-pixel reference.
TEST(Blit, SameSizeCopiesMatchAPixelByPixelReference) {
  // A fixed seed makes every run draw the same cases. next(n) takes the upper bits of the state
  // and returns a value from 0 to n-1.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  Owned src(97, 61), dst(131, 77), want(131, 77);
  const Rect clip{3, 2, 120, 70};
  Surface_setClipRect(dst.s, &clip);
  for (int round = 0; round < 300; round++) {
    // Two rounds in three use 0xFFFF as the key; every third round (round 0, 3, ...) uses a random
    // key.
    const uint16_t key = round % 3 ? 0xFFFF : (uint16_t)next(65536);
    Surface_setKeyValue(src.s, key);
    for (int y = 0; y < 61; y++)
      for (int x = 0; x < 97; x++) setPixel(src.s, x, y, next(3) == 0 ? key : (uint16_t)next(65536));
    for (int y = 0; y < 77; y++)
      for (int x = 0; x < 131; x++) {
        // dst and want get the same random background, so every pixel outside the copy must
        // compare equal.
        const uint16_t v = (uint16_t)next(65536);
        setPixel(dst.s, x, y, v);
        setPixel(want.s, x, y, v);
      }
    const int w = 1 + (int)next(97), h = 1 + (int)next(61);
    // next(98 - w) gives 0 to 97 - w, which keeps the source rectangle inside the 97 columns; for
    // example, w = 97 forces sx = 0.
    const int sx = (int)next(98 - w), sy = (int)next(62 - h);
    // dx runs from -6 to 133 and dy from -6 to 83, so the destination often crosses the clip {3,
    // 2, 120, 70} and the surface edges.
    const int dx = (int)next(140) - 6, dy = (int)next(90) - 6;
    const bool keyed = next(2) != 0;
    const Rect s{sx, sy, sx + w, sy + h}, d{dx, dy, dx + w, dy + h};
    ASSERT_EQ(Vid_copyRect(dst.s, &d, src.s, &s, keyed), 0);
    // The reference writes only where the destination overlaps the clip. (x - dx, y - dy) maps
    // each pixel back to its offset in the source.
    for (int y = std::max(dy, clip.top); y < std::min(dy + h, clip.bottom); y++)
      for (int x = std::max(dx, clip.left); x < std::min(dx + w, clip.right); x++) {
        const uint16_t v = pixelAt(src.s, sx + x - dx, sy + y - dy);
        if (!keyed || v != key) setPixel(want.s, x, y, v);
      }
    // The whole surface is compared, so a stray write outside the clip fails the test too.
    for (int y = 0; y < 77; y++)
      for (int x = 0; x < 131; x++)
        ASSERT_EQ(pixelAt(dst.s, x, y), pixelAt(want.s, x, y)) << "round " << round << " at " << x << "," << y;
  }
}

TEST(ColourKey, WhiteAndBlackMatchTheirRgb565ValuesAndLeaveTheSurfaceAlone) {
  Owned s(3, 3);
  setPixel(s.s, 0, 0, 0x4321);
  EXPECT_EQ(Surface_colourMatch(s.s, 0xFFFFFF), 0xFFFFu);
  EXPECT_EQ(Surface_colourMatch(s.s, 0x000000), 0x0000u);
  EXPECT_EQ(Surface_colourMatch(s.s, 0x0000FF), 0xF800u);  // red sits in the low byte
  // A null surface yields CLR_INVALID instead of a value.
  EXPECT_EQ(Surface_colourMatch(nullptr, 0xFFFFFF), CLR_INVALID);
  Surface_setColourKey(s.s, 0xFFFFFF);
  EXPECT_EQ(Surface_keyValue(s.s), 0xFFFFu);
  // Setting the key changes only the surface's key value, never its pixels.
  EXPECT_EQ(pixelAt(s.s, 0, 0), 0x4321);
}

TEST(Fill, OnlyTheLowEightBitsOfTheColourReachTheSurface) {
  Owned s(2, 2);
  const struct {
    uint32_t colour;
    uint16_t value;
  } cases[] = {{0xFF, 0x00FF}, {0x1FF, 0x00FF}, {0xFFFF, 0x00FF}, {0x100, 0x0000}, {0x42, 0x0042}};
  for (const auto& c : cases) {
    EXPECT_EQ(Puffer_leeren(s.s, c.colour), 1);
    EXPECT_EQ(pixelAt(s.s, 1, 1), c.value) << std::hex << c.colour;
  }
}

TEST(Bitmap, EmbeddedPicturesLoadAtTheirSizeAndAFilePathWorksToo) {
  Surface* tile = Bitmap_load("BMP_GRAS", 0, 0);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(Surface_width(tile), 200);
  EXPECT_EQ(Surface_height(tile), 100);
  Surface_release(tile);
  // A name that is neither an embedded picture nor a readable file gives null.
  EXPECT_EQ(Bitmap_load("NO_SUCH_PICTURE", 0, 0), nullptr);

  // A 2 x 1 24-bit file: a white and a pure red pixel.
  const unsigned char bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0,
                               0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0};
  const char* path = "test_bitmap_file.bmp";
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bmp, 1, sizeof bmp, f);
  std::fclose(f);
  Surface* loaded = Bitmap_load(path, 0, 0);
  // The file is removed right after loading, before any ASSERT can end the test, so it never stays
  // in the working folder.
  std::remove(path);
  ASSERT_NE(loaded, nullptr);
  // The expected values are the same RGB565 values that Surface_colourMatch gives for white and
  // red above.
  EXPECT_EQ(pixelAt(loaded, 0, 0), 0xFFFF);
  EXPECT_EQ(pixelAt(loaded, 1, 0), 0xF800);
  Surface_release(loaded);
}

}  // namespace
