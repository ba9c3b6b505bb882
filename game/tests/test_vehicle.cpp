// test_vehicle.cpp -- the point test, the collision masks and the start-up builders
#include "game_fixture.h"

namespace {

struct VehicleTest : GameTest {};

TEST_F(VehicleTest, PointTestReadsTheCurrentFrameInsideItsRectangle) {
  SpriteSet set{};
  MakeSet(set, 4, 3, 16, 0xFFFFFF);
  Pixel_put(1, 1, BLACK, set.frames[2]);
  Pixel_put(2, 1, FILL_BLUE, set.frames[2]);
  Pixel_put(3, 2, 0xFFFE, set.frames[2]);
  Pixel_put(1, 1, BLACK, set.frames[5]);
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
}

TEST_F(VehicleTest, PointTestNeverReadsAMissingFrame) {
  SpriteSet set{};
  MakeSet(set, 4, 3, 16, 0xFFFFFF);
  for (int k = 0; k < 16; k++) FillRect(set.frames[k], 0, 0, 4, 3, BLACK);
  Vehicle v{};
  v.sprites = &set;
  for (int d : {-1, 16, 17, 49, 1000}) {
    v.direction = d;
    EXPECT_EQ(Vehicle_coversPoint(1, 1, &v), 0) << d;
  }
  v.direction = 4;
  set.frames[4] = nullptr;
  EXPECT_EQ(Vehicle_coversPoint(1, 1, &v), 0);
  v.sprites = nullptr;
  EXPECT_EQ(Vehicle_coversPoint(1, 1, &v), 0);
}

TEST_F(VehicleTest, MaskCallsWhiteAndFillBlueTransparentAndAMissingFrameEmpty) {
  SpriteSet set{};
  MakeSet(set, 3, 2, 16, 0x000000);  // the key plays no part in the mask
  const uint16_t values[6] = {WHITE, FILL_BLUE, BLACK, 0xFFFE, 0x00FE, 0x0100};
  for (int i = 0; i < 6; i++) Pixel_put(i % 3, i / 3, values[i], set.frames[7]);
  FillRect(set.frames[9], 0, 0, 3, 2, BLACK);
  set.frames[9] = nullptr;
  int32_t mask[3][2][16];
  for (auto& column : mask)
    for (auto& row : column)
      for (int32_t& e : row) e = 7;
  CollisionMask_build(&mask[0][0][0], &set);
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mask[i % 3][i / 3][7], i < 2 ? 0 : 1);
  }
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 2; r++)
      for (int f = 0; f < 16; f++)
        if (f != 7) {
          EXPECT_EQ(mask[c][r][f], 0) << c << "," << r << "," << f;
        }
}

// Sheets whose every cell carries its own value at its top-left pixel and a solid block.
struct Builders : GameTest {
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

TEST_F(Builders, BuildFramesAndMasksFromTheSheets) {
  bmpPanzer = Sheet(800, 600, 180, 140, WHITE, 0x100);
  bmpPanzerTurm = Sheet(800, 600, 180, 140, WHITE, 0x200);
  bmpAuto = Sheet(360, 240, 90, 60, WHITE, 0x300);
  bmpPlatt = Sheet(360, 240, 90, 60, WHITE, 0x400);
  bmpExplosion = Sheet(800, 600, 150, 100, BLACK, 0x500);
  for (SpriteSet* set : {&hullSprites, &turretSprites, &carSprites, &flatCarSprites,
                         &explosionSprites}) {
    *set = SpriteSet{};
  }
  explosion.sprites = nullptr;
  Tank_reset();
  TankSprites_build();
  CarSprites_build();
  for (SpriteSet* set : {&hullSprites, &turretSprites, &carSprites, &flatCarSprites,
                         &explosionSprites}) {
    Forget(*set);
  }
  bmpPanzer = bmpPanzerTurm = bmpAuto = bmpPlatt = bmpExplosion = nullptr;

  EXPECT_EQ(explosion.sprites, &explosionSprites);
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
      {&flatCarSprites, 90, 60, 16, 4, 0x400, 0xFFFFFF},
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
  // The masks see the solid blocks (and the id pixel) of every frame.
  for (int f = 0; f < 16; f++) {
    EXPECT_EQ(hullMask[0][0][f], 1);
    EXPECT_EQ(hullMask[15][15][f], 1);
    EXPECT_EQ(hullMask[25][15][f], 0);
    EXPECT_EQ(hullMask[179][139][f], 0);
    EXPECT_EQ(carMask[15][15][f], 1);
    EXPECT_EQ(carMask[89][59][f], 0);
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
