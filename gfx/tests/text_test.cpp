// text_test.cpp -- the pixel font, the bitmap font and the meadow tiles
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gfx/tests/surface_helpers.h"
#include "gfx/text.h"

namespace {

const uint16_t PAPER = 0xFFFF;
const uint16_t INK = 0x1234;

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive; right < 0: empty
  bool empty() const { return right < 0; }
};

Box inkBox(Surface* s) {
  Box b;
  for (int y = 0; y < Surface_height(s); ++y) {
    for (int x = 0; x < Surface_width(s); ++x) {
      if (pixelAt(s, x, y) != INK) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

// The rows y - 8 .. y + 2 of columns x .. x + columns - 1 as text, '#' for ink.
std::vector<std::string> art(Surface* s, int x, int y, int columns) {
  std::vector<std::string> rows;
  for (int r = y - 8; r <= y + 2; ++r) {
    std::string line;
    for (int c = x; c < x + columns; ++c) line += pixelAt(s, c, r) == INK ? '#' : '.';
    rows.push_back(line);
  }
  return rows;
}

// ---- pixel font -------------------------------------------------------------------------

TEST(PixelFont, GlyphsMatchTheirHandReadPictures) {
  // Read by hand off the font's row masks; one blank column follows every glyph.
  const struct {
    char ch;
    std::vector<std::string> rows;
  } cases[] = {
      {'A', {"...#....", "..#.#...", "..#.#...", "..#.#...", ".#...#..", ".#####..", ".#...#..",
             "#.....#.", "#.....#.", "........", "........"}},
      {'g', {"......", "......", ".##.#.", "#..##.", "#...#.", "#...#.", "#...#.", "#..##.",
             ".##.#.", "....#.", "####.."}},
      {'W', {"#.......#.", "#...#...#.", "#...#...#.", ".#..#..#..", ".#.#.#.#..", ".#.#.#.#..",
             ".#.#.#.#..", "..#...#...", "..#...#...", "..........", ".........."}},
      {'(', {"..#.", ".#..", ".#..", "#...", "#...", "#...", "#...", "#...", ".#..", ".#..",
             "..#."}},
      {'j', {".#.", "...", ".#.", ".#.", ".#.", ".#.", ".#.", ".#.", ".#.", "#..", "..."}},
      {'4', {"...#..", "..##..", "..##..", ".#.#..", ".#.#..", "#..#..", "#####.", "...#..",
             "...#..", "......", "......"}},
  };
  for (const auto& c : cases) {
    SurfacePtr s = newSurface(40, 40, PAPER);
    const char text[2] = {c.ch, 0};
    Text_pixel(10, 20, INK, s.get(), text);
    EXPECT_EQ(art(s.get(), 10, 20, (int)c.rows[0].size()), c.rows) << "glyph " << c.ch;
    Box b = inkBox(s.get());
    EXPECT_GE(b.left, 10) << c.ch;  // nothing outside the picture above
    EXPECT_LE(b.right, 10 + (int)c.rows[0].size() - 1) << c.ch;
  }
}

// Every code of the table: painted extent, pen advance and the font's height classes.
TEST(PixelFont, EveryCodeHasItsExtentAndAdvance) {
  const std::string noGlyph = "\"#$%&'@\\^_`";
  const std::string fullHeight = "()[]";
  const std::string oneDown = "j,;";
  const std::string twoDown = "gpqy";
  const std::string xHeight = "acemnorsuvwxzgpqy";  // lower case without ascenders
  const int x = 10, y = 20;
  for (int code = 33; code <= 122; ++code) {
    const char ch = (char)code;
    SurfacePtr alone = newSurface(40, 40, PAPER);
    const char text[2] = {ch, 0};
    Text_pixel(x, y, INK, alone.get(), text);
    // A capital I after the character shows where the pen went.
    SurfacePtr withI = newSurface(40, 40, PAPER);
    const char textI[3] = {ch, 'I', 0};
    Text_pixel(x, y, INK, withI.get(), textI);
    const Box b = inkBox(alone.get());
    const int advance = inkBox(withI.get()).right - x;

    if (noGlyph.find(ch) != std::string::npos) {
      EXPECT_TRUE(b.empty()) << "code " << code;
      EXPECT_EQ(advance, 4) << "code " << code;
      continue;
    }
    ASSERT_FALSE(b.empty()) << "code " << code;
    // Each glyph reaches from its first to its last column; one blank column follows.
    EXPECT_EQ(b.left, x) << "code " << code;
    EXPECT_EQ(b.right - b.left + 2, advance) << "code " << code;
    EXPECT_LE(advance - 1, 9) << "code " << code;

    int top = y - 8, bottom = y;
    if (xHeight.find(ch) != std::string::npos) top = y - 6;
    if (twoDown.find(ch) != std::string::npos) bottom = y + 2;
    if (oneDown.find(ch) != std::string::npos) bottom = y + 1;
    if (fullHeight.find(ch) != std::string::npos) bottom = y + 2;
    const bool letterOrDigit = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') ||
                               (ch >= 'a' && ch <= 'z');
    if (letterOrDigit || fullHeight.find(ch) != std::string::npos) {
      EXPECT_EQ(b.top, top) << "code " << code;
    } else {
      EXPECT_GE(b.top, top) << "code " << code;
    }
    if (letterOrDigit || oneDown.find(ch) != std::string::npos ||
        fullHeight.find(ch) != std::string::npos) {
      EXPECT_EQ(b.bottom, bottom) << "code " << code;
    } else {
      EXPECT_LE(b.bottom, y) << "code " << code;  // other signs have no descender
    }
  }
}

// All 90 codes in one line: the sum of the advances and the painted pixels of every row,
// counted off the font's table by hand. Catches a mistyped width or mask anywhere.
TEST(PixelFont, WholeTableAddsUp) {
  std::string all;
  for (int code = 33; code <= 122; ++code) all += (char)code;
  SurfacePtr s = newSurface(800, 40, PAPER);
  Text_pixel(2, 20, INK, s.get(), all.c_str());
  const int expected[11] = {119, 82, 147, 145, 146, 135, 127, 117, 161, 11, 13};
  for (int r = 0; r < 11; ++r) {
    int ink = 0;
    for (int x = 0; x < 800; ++x) ink += pixelAt(s.get(), x, 12 + r) == INK;
    EXPECT_EQ(ink, expected[r]) << "row y " << r - 8;
  }
  EXPECT_EQ(inkBox(s.get()).top, 12);
  EXPECT_EQ(inkBox(s.get()).bottom, 22);

  SurfacePtr pen = newSurface(800, 40, PAPER);
  Text_pixel(2, 20, INK, pen.get(), (all + "I").c_str());
  EXPECT_EQ(inkBox(pen.get()).right, 2 + 486);
}

TEST(PixelFont, FrameRateLineCoversItsColumnsAndRows) {
  SurfacePtr s = newSurface(800, 600, PAPER);
  Text_pixel(47, 591, INK, s.get(), "FRAMERATE : 20.00");
  const Box b = inkBox(s.get());
  EXPECT_EQ(b.left, 47);
  EXPECT_EQ(b.right, 138);
  EXPECT_EQ(b.top, 583);
  EXPECT_EQ(b.bottom, 591);

  SurfacePtr pen = newSurface(800, 600, PAPER);
  Text_pixel(47, 591, INK, pen.get(), "FRAMERATE : 20.00I");
  EXPECT_EQ(inkBox(pen.get()).right, 140);  // the pen ended at 140
}

TEST(PixelFont, BaselineOutsideEightToSixHundredDrawsNothing) {
  const struct {
    int y;
    bool draws;
  } cases[] = {{7, false}, {8, true}, {600, true}, {601, false}, {-5, false}};
  for (const auto& c : cases) {
    SurfacePtr s = newSurface(800, 700, PAPER);  // tall enough for a glyph at 601
    Text_pixel(10, c.y, INK, s.get(), "(A)");
    const Box b = inkBox(s.get());
    EXPECT_EQ(!b.empty(), c.draws) << "y " << c.y;
    if (c.draws) {
      EXPECT_EQ(b.top, c.y - 8);
      EXPECT_EQ(b.bottom, c.y + 2);
    }
  }
}

TEST(PixelFont, RowsBelowTheSurfaceAreDropped) {
  SurfacePtr s = newSurface(800, 600, PAPER);
  Text_pixel(10, 600, INK, s.get(), "(gA)");
  const Box b = inkBox(s.get());
  EXPECT_EQ(b.top, 592);
  EXPECT_EQ(b.bottom, 599);
  EXPECT_EQ(art(s.get(), 10, 600, 3)[0], "..#");  // the top row of '(' is there
}

// Where each string starts and stops, compared with drawing the expected pieces one by one.
TEST(PixelFont, PenSkipsLeftOfZeroAndStopsBeyond788) {
  const struct {
    int x;
    std::string text;
    std::vector<std::pair<int, std::string>> same;
  } cases[] = {
      {-15, "IIA", {{5, "A"}}},           // two skipped characters: -5, then 5
      {-1, "A", {}},                      // skipped whole, not cut
      {-5, "\xC4" "A", {{5, "A"}}},       // anything is skipped, also a byte from 128 up
      {788, "W", {{788, "W"}}},           // still drawn, to column 796
      {789, "A", {}},                     // ends the string
      {780, "AA", {{780, "A"}, {788, "A"}}},
      {782, "AAA", {{782, "A"}}},         // the second would start at 790
      {10, "A@_ A", {{10, "A"}, {30, "A"}}},        // 8, then 4 for each glyphless one
      {10, "A\xC4\x01\x7F" "A", {{10, "A"}, {30, "A"}}},  // negative and control bytes
      {10, "a{|}~A", {{10, "a"}, {32, "A"}}},       // codes above 122
  };
  for (const auto& c : cases) {
    SurfacePtr got = newSurface(800, 40, PAPER);
    Text_pixel(c.x, 20, INK, got.get(), c.text.c_str());
    SurfacePtr want = newSurface(800, 40, PAPER);
    for (const auto& piece : c.same) Text_pixel(piece.first, 20, INK, want.get(), piece.second.c_str());
    bool same = true;
    for (int yy = 0; yy < 40 && same; ++yy) {
      for (int xx = 0; xx < 800 && same; ++xx) same = pixelAt(got.get(), xx, yy) == pixelAt(want.get(), xx, yy);
    }
    EXPECT_TRUE(same) << "x " << c.x << " text \"" << c.text << "\"";
  }
  SurfacePtr w = newSurface(800, 40, PAPER);
  Text_pixel(788, 20, INK, w.get(), "W");
  EXPECT_EQ(inkBox(w.get()).right, 796);
}

TEST(PixelFont, PaddedPitchKeepsRowsApart) {
  // An odd width makes the row wider in memory than the picture.
  SurfacePtr odd = newSurface(401, 30, PAPER);
  uint16_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_EQ(Surface_lockPixels(odd.get(), &pixels, &pitch), 0);
  Surface_unlockPixels(odd.get());
  ASSERT_GT(pitch, 2 * 401);

  SurfacePtr even = newSurface(400, 30, PAPER);
  Text_pixel(3, 20, INK, odd.get(), "FRAMERATE : 20.00 (gjpqy)");
  Text_pixel(3, 20, INK, even.get(), "FRAMERATE : 20.00 (gjpqy)");
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 400; ++x) {
      ASSERT_EQ(pixelAt(odd.get(), x, y), pixelAt(even.get(), x, y)) << x << ", " << y;
    }
  }

  // A glyph past the right edge loses its outer columns; nothing lands in the next row.
  SurfacePtr edge = newSurface(401, 30, PAPER);
  Text_pixel(396, 20, INK, edge.get(), "W");
  EXPECT_EQ(art(edge.get(), 396, 20, 5)[0], "#....");
  const Box b = inkBox(edge.get());
  EXPECT_EQ(b.left, 396);
  EXPECT_EQ(b.right, 400);
  EXPECT_EQ(b.top, 12);
  EXPECT_EQ(b.bottom, 20);
}

// ---- bitmap font -------------------------------------------------------------------------

bool spaceIsClear(int code) { return code == ' '; }

class BitmapText : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet = makeGlyphSheet(spaceIsClear);
    ASSERT_TRUE(sheet);
    savedText = bmpText;
    bmpText = sheet.get();
    // Drawn like the back buffer: clipped to the screen.
    target = newSurface(800, 600, PAPER);
    ASSERT_TRUE(target);
    const Rect screen = {0, 0, 800, 600};
    Surface_setClipRect(target.get(), &screen);
  }
  void TearDown() override { bmpText = savedText; }

  SurfacePtr sheet, target;
  Surface* savedText = nullptr;
};

TEST_F(BitmapText, EachCharacterComesFromItsCell) {
  const struct {
    char ch;
    Rect cell;
  } cases[] = {
      {'0', {0, 46, 24, 92}},
      {'A', {24, 92, 48, 138}},
      {'.', {336, 0, 360, 46}},
      {'_', {360, 138, 384, 184}},
      {'`', {0, 184, 24, 230}},  // the empty fifth row is still inside the sheet
  };
  for (const auto& c : cases) {
    SurfacePtr t = newSurface(800, 600, PAPER);
    const char text[2] = {c.ch, 0};
    EXPECT_EQ(Text_bitmap(text, 100, 200, 1, t.get()), 1) << c.ch;
    EXPECT_TRUE(cellShows(t.get(), 100, 200, c.ch)) << c.ch;
    EXPECT_EQ(pixelAt(t.get(), 100, 200), pixelAt(sheet.get(), c.cell.left, c.cell.top));
    EXPECT_EQ(pixelAt(t.get(), 123, 245),
              pixelAt(sheet.get(), c.cell.right - 1, c.cell.bottom - 1));
    EXPECT_TRUE(areaIs(t.get(), {124, 200, 148, 246}, PAPER)) << c.ch;
  }
}

TEST_F(BitmapText, CellOutsideTheSheetEndsTheCall) {
  // Codes below 0x20 have a negative row, from 0x70 the row reaches past the sheet's 231 lines.
  for (int code : {0x01, 0x1F, 0x70, 0x7A, 0x80, 0xFF}) {
    SurfacePtr t = newSurface(800, 600, PAPER);
    const char text[4] = {'A', (char)code, 'B', 0};
    EXPECT_EQ(Text_bitmap(text, 100, 200, 1, t.get()), 0) << code;
    EXPECT_TRUE(cellShows(t.get(), 100, 200, 'A')) << code;
    EXPECT_TRUE(areaIs(t.get(), {124, 200, 800, 246}, PAPER)) << code;
  }
}

TEST_F(BitmapText, RightAlignedClockEndsAt774) {
  EXPECT_EQ(Text_bitmap("12.34", 750, 0, 0, target.get()), 1);
  const char* clock = "12.34";
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(cellShows(target.get(), 654 + 24 * i, 0, clock[i]));
  EXPECT_TRUE(areaIs(target.get(), {0, 0, 654, 46}, PAPER));
  EXPECT_TRUE(areaIs(target.get(), {774, 0, 800, 46}, PAPER));
  EXPECT_TRUE(areaIs(target.get(), {0, 46, 800, 600}, PAPER));
}

TEST_F(BitmapText, LeftAlignedClockIsCutAtTheScreenEdge) {
  Text_bitmap("12.34", 750, 0, 1, target.get());
  EXPECT_TRUE(cellShows(target.get(), 750, 0, '1'));
  EXPECT_EQ(pixelAt(target.get(), 774, 0), sheetCellColour('2' % 16, '2' / 16 - 2));
  EXPECT_EQ(pixelAt(target.get(), 799, 45), sheetCellColour('.' % 16, '.' / 16 - 2));
  EXPECT_TRUE(areaIs(target.get(), {0, 0, 750, 600}, PAPER));
}

TEST_F(BitmapText, EmptyStringAndSpace) {
  EXPECT_EQ(Text_bitmap("", 100, 100, 1, target.get()), 1);
  EXPECT_EQ(Text_bitmap("", 100, 100, 0, target.get()), 1);
  EXPECT_TRUE(areaIs(target.get(), {0, 0, 800, 600}, PAPER));

  EXPECT_EQ(Text_bitmap(" A", 100, 100, 1, target.get()), 1);
  EXPECT_TRUE(areaIs(target.get(), {100, 100, 124, 146}, PAPER));  // the space cell is all key
  EXPECT_TRUE(cellShows(target.get(), 124, 100, 'A'));
}

// ---- meadow ---------------------------------------------------------------------------------

class Meadow : public ::testing::Test {
 protected:
  void SetUp() override {
    tile.reset(Vid_allocSurface(200, 100));
    ASSERT_TRUE(tile);
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 200; ++x) setPixel(tile.get(), x, y, (uint16_t)(1 + y * 200 + x));
    }
    savedGras = bmpGras;
    bmpGras = tile.get();
  }
  void TearDown() override { bmpGras = savedGras; }

  SurfacePtr tile;
  Surface* savedGras = nullptr;
};

TEST_F(Meadow, EveryPixelComesFromTheTile) {
  SurfacePtr target = newSurface(800, 600, 0);
  EXPECT_EQ(Background_draw(target.get()), 1);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      ASSERT_EQ(pixelAt(target.get(), x, y), 1 + (y % 100) * 200 + x % 200) << x << ", " << y;
    }
  }
}

TEST_F(Meadow, TilesGoColumnByColumnUntilOneFails) {
  // Without a clip rectangle a tile that does not fit fails: on a 400-wide target the
  // first two columns are drawn in full, then the third column's first tile ends the call.
  SurfacePtr target = newSurface(400, 600, 0);
  EXPECT_EQ(Background_draw(target.get()), 0);
  EXPECT_EQ(pixelAt(target.get(), 0, 599), 1 + 99 * 200);
  EXPECT_EQ(pixelAt(target.get(), 399, 599), 1 + 99 * 200 + 199);

  bmpGras = nullptr;
  SurfacePtr none = newSurface(800, 600, 0);
  EXPECT_EQ(Background_draw(none.get()), 0);
  EXPECT_TRUE(areaIs(none.get(), {0, 0, 800, 600}, 0));
}

}  // namespace
