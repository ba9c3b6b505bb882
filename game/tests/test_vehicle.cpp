// test_vehicle.cpp -- the point test, the collision masks, the rules' frames cut from a
// picture's bytes and the drawing sets cut from the sheets
#include "game_fixture.h"

namespace {

struct VehicleTest : GameTest {};

uint16_t& PixelOf(FrameSet& set, int f, int c, int r) {
  return set.pixels[((size_t)f * set.height + r) * set.width + c];
}

TEST_F(VehicleTest, PointTestReadsTheCurrentFrameInsideItsRectangle) {
  FrameSet set = WhiteFrames(4, 3, 16, WHITE);
  PixelOf(set, 2, 1, 1) = BLACK;
  PixelOf(set, 2, 2, 1) = FILL_BLUE;
  PixelOf(set, 2, 3, 2) = 0xFFFE;
  PixelOf(set, 5, 1, 1) = BLACK;
  Vehicle v{};
  v.x = 10;
  v.y = 20;
  v.direction = 2;
  v.sprites = &set;
  struct Case {
    int px, py;
    int covers;
  };
  const Case cases[] = {
      {11, 21, 1},  // black
      {12, 21, 1},  // the fill blue is solid here, unlike in a mask
      {13, 22, 1},  // one bit off white
      {10, 20, 0},  // white
      {14, 22, 0},  // column x + width is outside
      {13, 23, 0},  // row y + height is outside
      {9, 21, 0},
      {11, 19, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
    EXPECT_EQ(Vehicle_coversPoint(c.px, c.py, &v), c.covers);
  }
  v.direction = 3;  // another frame: white there
  EXPECT_EQ(Vehicle_coversPoint(11, 21, &v), 0);
  // The key is the set's: with black as key, black is what is left out.
  set.key = BLACK;
  v.direction = 2;
  EXPECT_EQ(Vehicle_coversPoint(11, 21, &v), 0);
  EXPECT_EQ(Vehicle_coversPoint(10, 20, &v), 1);
}

TEST_F(VehicleTest, PointTestNeverReadsAMissingFrame) {
  FrameSet set = WhiteFrames(4, 3, 16, WHITE);
  for (int k = 0; k < 16; k++) FillFrame(&set, k, 0, 0, 4, 3, BLACK);
  Vehicle v{};
  v.sprites = &set;
  for (int d : {-1, 16, 17, 49, 1000}) {
    v.direction = d;
    EXPECT_EQ(Vehicle_coversPoint(1, 1, &v), 0) << d;
  }
  v.direction = 4;
  EXPECT_EQ(Vehicle_coversPoint(1, 1, &v), 1);
  set.count = 4;  // frame 4 is beyond the set
  EXPECT_EQ(Vehicle_coversPoint(1, 1, &v), 0);
  set.count = 16;
  set.pixels.resize(4 * 3 * 15);  // frames without all their pixels (a size-only set)
  EXPECT_EQ(Vehicle_coversPoint(1, 1, &v), 0);
  set.pixels.clear();
  v.direction = 0;
  EXPECT_EQ(Vehicle_coversPoint(1, 1, &v), 0);
  v.sprites = nullptr;
  EXPECT_EQ(Vehicle_coversPoint(1, 1, &v), 0);
}

TEST_F(VehicleTest, MaskCallsWhiteAndFillBlueTransparentAndFramesBeyondTheSetEmpty) {
  FrameSet set = WhiteFrames(3, 2, 9, BLACK);  // the key plays no part in the mask
  const uint16_t values[6] = {WHITE, FILL_BLUE, BLACK, 0xFFFE, 0x00FE, 0x0100};
  for (int i = 0; i < 6; i++) PixelOf(set, 7, i % 3, i / 3) = values[i];
  std::vector<uint8_t> mask(1000, 7);
  CollisionMask_build(&mask, set);
  ASSERT_EQ(mask.size(), 3u * 2 * 16);  // always 16 frames, laid out [column][row][frame]
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Mask_at(mask, 2, i % 3, i / 3, 7), i < 2 ? 0 : 1);
  }
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 2; r++)
      for (int f = 0; f < 16; f++)
        if (f != 7) {
          EXPECT_EQ(Mask_at(mask, 2, c, r, f), 0) << c << "," << r << "," << f;
        }
  // A set of more than 16 frames gives the mask of its first 16.
  FrameSet many = WhiteFrames(3, 2, 17, WHITE);
  FillFrame(&many, 15, 0, 0, 3, 2, BLACK);
  FillFrame(&many, 16, 0, 0, 3, 2, BLACK);
  CollisionMask_build(&mask, many);
  ASSERT_EQ(mask.size(), 3u * 2 * 16);
  EXPECT_EQ(Mask_at(mask, 2, 2, 1, 15), 1);
  EXPECT_EQ(Mask_at(mask, 2, 2, 1, 14), 0);
}

// ---- the rules' frames from a 24-bit picture's bytes

// A 24-bit BMP of w x h (bottom-up unless topDown), each pixel given as 0xRRGGBB.
std::vector<uint8_t> Bmp24(int w, int h, bool topDown, uint32_t (*colour)(int x, int y)) {
  const size_t stride = ((size_t)w * 3 + 3) & ~(size_t)3;
  std::vector<uint8_t> b(54 + stride * h, 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) b[at + i] = (uint8_t)(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, (uint32_t)b.size(), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, (uint32_t)w, 4);
  put(22, (uint32_t)(topDown ? -h : h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < h; y++) {
    const size_t line = 54 + stride * (size_t)(topDown ? y : h - 1 - y);
    for (int x = 0; x < w; x++) {
      const uint32_t c = colour(x, y);
      b[line + 3 * x] = (uint8_t)c;              // blue
      b[line + 3 * x + 1] = (uint8_t)(c >> 8);   // green
      b[line + 3 * x + 2] = (uint8_t)(c >> 16);  // red
    }
  }
  return b;
}

// Cells of 5 x 3 pixels on a sheet 27 wide (padded rows, two spare columns): each cell's
// top-left pixel carries its row and column in red and green, the rest is white but one
// grey pixel at (1, 2).
uint32_t CellColour(int x, int y) {
  const int col = x / 5, row = y / 3, c = x % 5, r = y % 3;
  if (c == 0 && r == 0) return (uint32_t)((row * 8 + 7) << 16 | (col * 4 + 3) << 8 | 0x38);
  if (c == 1 && r == 2) return 0x7C7D7E;
  return 0xFFFFFF;
}

TEST(FramesFromBmp, CutsFramesRowByRowInTheDisplaysFiveSixFiveValues) {
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    const std::vector<uint8_t> bmp = Bmp24(27, 12, topDown, CellColour);
    const int32_t perRow[4] = {4, 4, 4, 5};  // the explosion's cut: five in the last row
    FrameSet set;
    ASSERT_TRUE(FrameSet_fromBmp(&set, bmp.data(), bmp.size(), 5, 3, perRow, 4));
    EXPECT_EQ(set.width, 5);
    EXPECT_EQ(set.height, 3);
    EXPECT_EQ(set.count, 17);
    ASSERT_EQ(set.pixels.size(), 17u * 5 * 3);
    for (int f = 0; f < 17; f++) {
      SCOPED_TRACE(f);
      const int row = f < 16 ? f / 4 : 3, col = f < 16 ? f % 4 : 4;
      // The top bits of each channel: red 5, green 6, blue 5.
      const uint16_t id = (uint16_t)(((row * 8 + 7) >> 3) << 11 | ((col * 4 + 3) >> 2) << 5 | 0x38 >> 3);
      EXPECT_EQ(FrameSet_pixel(set, f, 0, 0), id);
      EXPECT_EQ(FrameSet_pixel(set, f, 1, 2), (0x7C >> 3) << 11 | (0x7D >> 2) << 5 | 0x7E >> 3);
      EXPECT_EQ(FrameSet_pixel(set, f, 4, 2), WHITE);
    }
  }
}

TEST(FramesFromBmp, RefusesBytesThatAreNoSuchPictureOrTooSmallForTheCut) {
  const std::vector<uint8_t> good = Bmp24(27, 12, false, CellColour);
  const int32_t four[4] = {4, 4, 4, 4}, six[1] = {6}, fiveRows[5] = {4, 4, 4, 4, 4};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t w, h;
    const int32_t* perRow;
    int32_t rows;
  };
  std::vector<uint8_t> notBm = good, sixteenBit = good, compressed = good, short_ = good;
  notBm[0] = 'X';
  sixteenBit[28] = 16;
  compressed[30] = 1;
  short_.resize(good.size() - 1);
  std::vector<uint8_t> farOffset = good;
  farOffset[10] = 0xFF;
  farOffset[11] = 0xFF;
  const Case cases[] = {
      {"not a BMP", notBm, 5, 3, four, 4},
      {"16 bits a pixel", sixteenBit, 5, 3, four, 4},
      {"compressed", compressed, 5, 3, four, 4},
      {"a byte short", short_, 5, 3, four, 4},
      {"pixels beyond the end", farOffset, 5, 3, four, 4},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 53), 5, 3, four, 4},
      {"six cells in a row of five", good, 5, 3, six, 1},
      {"a fifth row", good, 5, 3, fiveRows, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameSet set = WhiteFrames(2, 2, 2, WHITE);
    EXPECT_FALSE(FrameSet_fromBmp(&set, c.bytes.data(), c.bytes.size(), c.w, c.h, c.perRow, c.rows));
    EXPECT_EQ(set.count, 0);  // nothing of the old set is left
    EXPECT_TRUE(set.pixels.empty());
  }
  FrameSet set;
  EXPECT_FALSE(FrameSet_fromBmp(&set, nullptr, 100, 5, 3, four, 4));
}

// ---- the drawing sets, cut from the loaded sheets

// Sheets whose every cell carries its own value at its top-left pixel and a solid block.
struct GameDrawingSets : GameTest {
  Surface* Sheet(int w, int h, int cellW, int cellH, uint16_t background, uint16_t base) {
    Surface* sheet = NewSurface(w, h, background);
    for (int row = 0; row * cellH < h; row++) {
      for (int col = 0; (col + 1) * cellW <= w; col++) {
        const uint16_t id = (uint16_t)(base + row * 16 + col);
        Pixel_put(col * cellW, row * cellH, id, sheet);
        FillRect(sheet, col * cellW + 10, row * cellH + 10, col * cellW + 20,
                 row * cellH + 20, id);
      }
    }
    return sheet;
  }
  void Forget(SpriteSet& set) {
    for (int k = 0; k < set.frameCount; k++) made.push_back(set.frames[k]);
  }
};

TEST_F(GameDrawingSets, BuildTheDrawingSetsFromTheSheets) {
  bmpPanzer = Sheet(800, 600, 180, 140, WHITE, 0x100);
  bmpPanzerTurm = Sheet(800, 600, 180, 140, WHITE, 0x200);
  bmpAuto = Sheet(360, 240, 90, 60, WHITE, 0x300);
  bmpExplosion = Sheet(800, 600, 150, 100, BLACK, 0x500);
  for (SpriteSet* set : {&hullSprites, &turretSprites, &carSprites, &explosionSprites}) {
    *set = SpriteSet{};
  }
  TankSprites_build();
  CarSprites_build();
  for (SpriteSet* set : {&hullSprites, &turretSprites, &carSprites, &explosionSprites}) {
    Forget(*set);
  }
  bmpPanzer = bmpPanzerTurm = bmpAuto = bmpExplosion = nullptr;

  struct Case {
    SpriteSet* set;
    int w, h, count, perRow;
    uint16_t base;
    uint32_t key;
  };
  const Case cases[] = {
      {&hullSprites, 180, 140, 16, 4, 0x100, 0xFFFFFF},
      {&turretSprites, 180, 140, 16, 4, 0x200, 0xFFFFFF},
      {&carSprites, 90, 60, 16, 4, 0x300, 0xFFFFFF},
      {&explosionSprites, 150, 100, 17, 4, 0x500, 0x000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(c.set->width, c.w);
    EXPECT_EQ(c.set->height, c.h);
    EXPECT_EQ(c.set->frameCount, c.count);
    EXPECT_EQ(c.set->filled, c.count);
    EXPECT_EQ(c.set->colourKey, c.key);
    for (int k = 0; k < c.count; k++) {
      // The explosion's frame 16 is the fifth cell of row 3.
      const int row = k < 16 ? k / c.perRow : 3, col = k < 16 ? k % c.perRow : 4;
      EXPECT_EQ(PixelAt(c.set->frames[k], 0, 0), c.base + row * 16 + col) << k;
    }
  }
  // Frames take their set's key: the hull's white and the explosion's black leave nothing.
  Surface* target = NewSurface(180, 140, FILL_BLUE);
  Rect all = {0, 0, 180, 140};
  Surface_blit(target, &all, hullSprites.frames[0], &all, 1);
  Rect boom = {0, 0, 150, 100};
  Surface_blit(target, &boom, explosionSprites.frames[1], &boom, 1);
  EXPECT_EQ(PixelAt(target, 15, 15), 0x501);
  EXPECT_EQ(PixelAt(target, 100, 100), FILL_BLUE);
  EXPECT_EQ(PixelAt(target, 30, 30), FILL_BLUE);
}

}  // namespace
