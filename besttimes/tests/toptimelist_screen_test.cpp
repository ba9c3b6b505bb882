// toptimelist_screen_test.cpp -- the best-times screen and the name entry, on a clock of our own
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "besttimes/toptimelist.h"
#include "app/game.h"
#include "game/clock.h"
#include "input/devices.h"
#include "gfx/tests/surface_helpers.h"
#include "input/input.h"
#include "platform/in.h"
#include "platform/sys.h"
#include "platform/vid.h"

namespace {

uint32_t fakeNow = 0;
uint32_t fakeClock() { return fakeNow; }

const uint16_t PICTURE = 0x0841;

std::string name(int row) { return std::string(topTimeList.names[row], TOPTIME_NAME); }
std::string padded(const std::string& s) { return s + std::string(20 - s.size(), '\0'); }

// The key that types a character (a US keyboard's).
uint8_t keyOf(char ch) {
  static const uint8_t kLetters[] = {DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I,
                                     DIK_J, DIK_K, DIK_L, DIK_M, DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R,
                                     DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z};
  if (ch >= 'A' && ch <= 'Z') return kLetters[ch - 'A'];
  if (ch == ' ') return DIK_SPACE;
  if (ch == TYPED_RETURN) return DIK_RETURN;
  if (ch == TYPED_BACKSPACE) return DIK_BACK;
  return 0;
}

class TopTimeScreen : public ::testing::Test {
 protected:
  // The keys are read through the real input, which belongs to a window.
  static void SetUpTestSuite() {
    ASSERT_TRUE(Vid_initVideo());
    ASSERT_TRUE(Vid_createWindow());
    ASSERT_EQ(xxxDInput_init(&liveInput, nullptr), 1);
  }
  static void TearDownTestSuite() {
    Input_release(&liveInput);
    Vid_shutdown();
  }
  void SetUp() override { setUpWith(nullptr); }
  void setUpWith(bool (*transparent)(int)) {
    TopTimeList_reset();
    entryRow = entryCursor = TOPTIME_NO_ENTRY;
    Sys_setClock(fakeClock);
    sheet = makeGlyphSheet(transparent);
    picture = newSurface(800, 600, PICTURE);
    target = newSurface(800, 600, 0xFFFF);
    ASSERT_TRUE(sheet && picture && target);
    savedText = bmpText;
    savedPicture = bmpTopTimeList;
    bmpText = sheet.get();
    bmpTopTimeList = picture.get();
    Input_clearAll(&liveInput);
    Input_update(&liveInput);
  }
  void TearDown() override {
    Sys_setClock(nullptr);
    bmpText = savedText;
    bmpTopTimeList = savedPicture;
    Input_clearAll(&liveInput);
  }
  void press(char ch) {
    release();
    key = keyOf(ch);
    Input_injectKey(&liveInput, key, true);
  }
  void release() {
    if (key) Input_injectKey(&liveInput, key, false);
    key = 0;
  }
  // One frame of the screen at tick `now`, after the poll that saw `typed`'s key: a fresh
  // press, or, when `held`, the key held on since it went down (no key: all up).
  void frame(uint32_t now, char typed, bool held = false) {
    if (!typed) release();
    else if (!held || keyOf(typed) != key) press(typed);
    poll(now);
  }
  // A frame whose poll sees the keys as they are.
  void poll(uint32_t now) {
    fakeNow = now;
    Input_update(&liveInput);
    TopTimeList_show(target.get(), &liveInput, Clock_now(&liveClock));
  }

  uint8_t key = 0;
  SurfacePtr sheet, picture, target;
  Surface* savedText = nullptr;
  Surface* savedPicture = nullptr;
};

// Frames 40 ms apart or as given, after the frame at 9960 that opens an entry in row 0 with
// both timestamps long past (its input is the poll that entered the time); what the name
// holds afterwards, cursor character included. A frame's key is a fresh press unless
// marked held (then it is the last press, held on; held in the first frame, it went down
// before the entry opened).
const bool HELD = true;
struct Frame {
  uint32_t now;
  char typed;
  bool held = false;
};

TEST_F(TopTimeScreen, NameEntry) {
  const struct {
    const char* what;
    std::vector<Frame> frames;
    std::string name;
    int32_t cursor;
  } cases[] = {
      {"different letters in consecutive frames", {{10000, 'A'}, {10040, 'B'}}, "AB_", 2},
      {"a fresh press of the same letter is taken at once", {{10000, 'N'}, {10040, 'N'}},
       "NN_", 2},
      {"anna typed at 120 ms a key", {{10000, 'A'}, {10120, 'N'}, {10240, 'N'}, {10360, 'A'}},
       "ANNA_", 4},
      {"a held letter repeats only after more than 200 ms",
       {{10000, 'A'}, {10040, 'A', HELD}, {10200, 'A', HELD}}, "A_", 1},
      {"a held letter repeats after more than 200 ms",
       {{10000, 'A'}, {10040, 'A', HELD}, {10201, 'A', HELD}}, "AA_", 2},
      {"a key held when the entry opens types nothing until pressed again",
       {{10000, ' ', HELD}, {10040, ' ', HELD}, {10200, ' ', HELD}, {10240, 0}, {10280, ' '}},
       " _", 1},
      {"return held when the entry opens does not close it", {{10000, TYPED_RETURN, HELD}}, "_",
       0},
      {"backspace at the start does nothing", {{10000, TYPED_BACKSPACE}}, "_", 0},
      {"backspace removes the last letter",
       {{10000, 'A'}, {10040, 'B'}, {10080, 'C'}, {10120, TYPED_BACKSPACE}}, "AB_", 2},
      {"a backspace tap over two frames deletes one letter",
       {{10000, 'A'}, {10040, 'B'}, {10080, TYPED_BACKSPACE}, {10120, TYPED_BACKSPACE, HELD},
        {10160, TYPED_BACKSPACE, HELD}},
       "A_", 1},
      {"backspace held repeats after more than 200 ms, as letters do",
       {{10000, 'A'}, {10040, 'B'}, {10080, TYPED_BACKSPACE}, {10120, TYPED_BACKSPACE, HELD},
        {10281, TYPED_BACKSPACE, HELD}},
       "_", 0},

      {"return over a showing underscore leaves a space",
       {{10000, 'A'}, {10040, 0}, {10080, TYPED_RETURN}}, "A ", 15},
      {"return pressed at once closes the entry with a blank name", {{10000, TYPED_RETURN}}, " ",
       15},
      {"a space is a letter like the others", {{10000, 'A'}, {10040, ' '}, {10080, 'B'}},
       "A B_", 3},
  };
  for (const auto& c : cases) {
    TopTimeList_reset();
    entryRow = 0;
    entryCursor = 0;
    if (c.frames[0].held) press(c.frames[0].typed);
    else release();
    poll(9960);
    for (const Frame& f : c.frames) frame(f.now, f.typed, f.held);
    EXPECT_EQ(name(0), padded(c.name)) << c.what;
    EXPECT_EQ(entryCursor, c.cursor) << c.what;
  }
}

TEST_F(TopTimeScreen, FifteenthCharacterEndsTheEntry) {
  entryRow = 2;
  entryCursor = 0;
  frame(9960, 0);
  uint32_t now = 10000;
  for (char ch = 'A'; ch < 'A' + 15; ++ch, now += 40) frame(now, ch);
  EXPECT_EQ(entryCursor, 15);
  EXPECT_EQ(name(2), padded("ABCDEFGHIJKLMNO"));
  // No cursor any more, and further letters are not taken.
  frame(now, 'Z');
  frame(now + 300, 'Z');
  EXPECT_EQ(name(2), padded("ABCDEFGHIJKLMNO"));
  EXPECT_EQ(entryCursor, 15);
}

TEST_F(TopTimeScreen, WithoutAnOpenEntryTypingChangesNothing) {
  const struct {
    int32_t row, cursor;
  } cases[] = {{100, 100}, {0, 15}, {5, 0}, {-1, 3}, {100, 0}, {2, -1}};
  for (const auto& c : cases) {
    TopTimeList_reset();
    for (int i = 0; i < 5; ++i) std::memcpy(topTimeList.names[i], "ROW", 3);
    const TopTimeList before = topTimeList;
    entryRow = c.row;
    entryCursor = c.cursor;
    frame(10000, 'A');
    frame(10040, TYPED_BACKSPACE);
    frame(10080, TYPED_RETURN);
    EXPECT_EQ(std::memcmp(&topTimeList, &before, sizeof before), 0)
        << "row " << c.row << ", cursor " << c.cursor;
  }
}

TEST_F(TopTimeScreen, CursorBlinksHalfASecondInEachSecond) {
  entryRow = 1;
  entryCursor = 0;
  blinkStart = 20000;
  const struct {
    uint32_t now;
    char shown;
    double blinkStart;
  } steps[] = {
      {20000, '_', 20000}, {20499, '_', 20000}, {20500, ' ', 20000},
      {21000, ' ', 20000},  // not yet more than 1000 ms
      {21001, ' ', 21001},  // the space written, then a new period begins
      {21002, '_', 21001},
  };
  for (const auto& s : steps) {
    frame(s.now, 0);
    EXPECT_EQ(topTimeList.names[1][0], s.shown) << "at " << s.now;
    EXPECT_EQ(blinkStart, s.blinkStart) << "at " << s.now;
  }
  // Across the wrap of the 32-bit tick count the interval is 1296 ms, not a negative one.
  blinkStart = 4294967000.0;
  frame(1000, 0);
  EXPECT_EQ(topTimeList.names[1][0], ' ');
  EXPECT_EQ(blinkStart, 1000.0);
}

TEST_F(TopTimeScreen, FailedPictureCopySkipsTheWholeFrame) {
  entryRow = 0;
  entryCursor = 0;
  bmpTopTimeList = nullptr;
  fakeNow = 10000;
  Input_injectKey(&liveInput, DIK_A, true);
  Input_update(&liveInput);
  EXPECT_EQ(TopTimeList_show(target.get(), &liveInput, Clock_now(&liveClock)), 0);
  EXPECT_EQ(name(0), padded(""));
  EXPECT_EQ(entryCursor, 0);
  EXPECT_TRUE(areaIs(target.get(), {0, 0, 800, 600}, 0xFFFF));
}

TEST_F(TopTimeScreen, RowsShowPlaceNameAndTime) {
  std::memcpy(topTimeList.names[0], "AB", 2);
  topTimeList.times[0] = 1234;  // "12.34 SEK" from 528 to 744; row 4 "9999.99 SEK" from 480
  fakeNow = 10000;
  EXPECT_EQ(TopTimeList_show(target.get(), &liveInput, Clock_now(&liveClock)), 1);

  const struct {
    int x, y;
    char ch;
  } cells[] = {
      {30, 200, '1'}, {54, 200, '.'}, {100, 200, 'A'}, {124, 200, 'B'},
      {528, 200, '1'}, {552, 200, '2'}, {576, 200, '.'}, {624, 200, '4'}, {672, 200, 'S'},
      {720, 200, 'K'},
      {30, 384, '5'}, {480, 384, '9'}, {576, 384, '.'}, {624, 384, '9'}, {720, 384, 'K'},
  };
  for (const auto& c : cells) EXPECT_TRUE(cellShows(target.get(), c.x, c.y, c.ch)) << c.ch;
  EXPECT_TRUE(areaIs(target.get(), {148, 200, 528, 246}, PICTURE));
  EXPECT_TRUE(areaIs(target.get(), {744, 200, 800, 600}, PICTURE));
  EXPECT_TRUE(areaIs(target.get(), {0, 0, 800, 200}, PICTURE));
  EXPECT_TRUE(areaIs(target.get(), {0, 430, 800, 600}, PICTURE));
}

// Only the letter cells are visible on this sheet, so that a name's cells are not hidden
// under the time drawn after it.
bool onlyLettersShow(int code) { return code < 'A' || code > 'Z'; }

class TopTimeNames : public TopTimeScreen {
 protected:
  void SetUp() override { setUpWith(onlyLettersShow); }
};

TEST_F(TopTimeNames, NameWithoutZeroByteIsDrawnToItsFieldEnd) {
  std::memset(topTimeList.names[0], 'W', 20);
  std::memcpy(topTimeList.names[1], "QQQQQQQQQQQQQQQQQQQQQQ", 20);
  const TopTimeList before = topTimeList;
  fakeNow = 10000;
  TopTimeList_show(target.get(), &liveInput, Clock_now(&liveClock));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(cellShows(target.get(), 100 + 24 * i, 200, 'W')) << i;
  EXPECT_TRUE(areaIs(target.get(), {580, 200, 672, 246}, PICTURE));  // "SEK" from 672
  EXPECT_EQ(std::memcmp(&topTimeList, &before, sizeof before), 0);
}

TEST_F(TopTimeNames, NameStopsAtACharacterWithoutAGlyph) {
  const struct {
    std::string bytes;
    int drawn;  // cells drawn before the call ends
  } cases[] = {
      {"AB\x01" "CD", 2},   // control character
      {"ABpCD", 2},         // lower case from 0x70
      {"AB\xC4" "CD", 2},   // byte from 0x80
      {"ABaCD", 5},         // 0x61 lies in the sheet's empty fifth row
  };
  for (const auto& c : cases) {
    TopTimeList_reset();
    entryRow = entryCursor = TOPTIME_NO_ENTRY;
    SurfacePtr t = newSurface(800, 600, 0xFFFF);
    std::memcpy(topTimeList.names[3], c.bytes.data(), c.bytes.size());
    const TopTimeList before = topTimeList;
    TopTimeList_show(t.get(), &liveInput, Clock_now(&liveClock));
    const int y = 200 + 46 * 3;
    EXPECT_TRUE(cellShows(t.get(), 100, y, 'A'));
    EXPECT_TRUE(cellShows(t.get(), 124, y, 'B'));
    if (c.drawn == 2) {
      EXPECT_TRUE(areaIs(t.get(), {148, y, 672, y + 46}, PICTURE)) << c.bytes;
    } else {
      EXPECT_TRUE(cellShows(t.get(), 172, y, 'C'));
      EXPECT_TRUE(cellShows(t.get(), 196, y, 'D'));
    }
    EXPECT_EQ(std::memcmp(&topTimeList, &before, sizeof before), 0) << c.bytes;
  }
}

}  // namespace
