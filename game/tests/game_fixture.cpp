// game_fixture.cpp -- the test playing field
#include "game_fixture.h"

#include "platform/vid.h"

// The tick count every test clock reads; tests move time by setting it.
uint32_t GameTest::now = 0;

static uint32_t TestClock() { return GameTest::now; }

void FillRect(Surface* s, int left, int top, int right, int bottom, uint16_t value) {
  uint16_t* pixels = nullptr;
  int pitch = 0;
  // Pitch is in bytes, so pitch / 2 is a row's length in pixels; right and bottom are excluded.
  ASSERT_EQ(Surface_lockPixels(s, &pixels, &pitch), 0);
  for (int y = top; y < bottom; y++) {
    for (int x = left; x < right; x++) pixels[y * (pitch / 2) + x] = value;
  }
  Surface_unlockPixels(s);
}

uint16_t PixelAt(Surface* s, int x, int y) {
  // Preset so that a read which writes nothing returns a known value.
  uint16_t v = 0x1234;
  EXPECT_EQ(Pixel_get(x, y, &v, s), 1);
  return v;
}

FrameSet WhiteFrames(int w, int h, int count, uint16_t key) {
  FrameSet set;
  set.width = w;
  set.height = h;
  set.count = count;
  set.key = key;
  // Every pixel starts WHITE; with WHITE as key, such a frame shows nothing until FillFrame paints
  // on it.
  set.pixels.assign((size_t)w * h * count, WHITE);
  return set;
}

void FillFrame(FrameSet* set, int f, int left, int top, int right, int bottom, uint16_t value) {
  for (int r = top; r < bottom; r++)
    for (int c = left; c < right; c++)
      set->pixels[((size_t)f * set->height + r) * set->width + c] = value;
}

// A writable entry in the [column][row][frame] layout that Mask_at reads, so tests can make pixels
// solid.
uint8_t& MaskEntry(std::vector<uint8_t>& mask, int h, int c, int r, int f) {
  return mask[((size_t)c * h + r) * 16 + f];
}

Surface* GameTest::NewSurface(int w, int h, uint16_t value) {
  Surface* s = Surface_create(w, h);
  EXPECT_NE(s, nullptr);
  if (s) {
    FillRect(s, 0, 0, w, h, value);
    // Kept so that TearDown releases it.
    made.push_back(s);
  }
  return s;
}

void GameTest::MakeSet(SpriteSet& set, int w, int h, int count, uint32_t key) {
  set.colourKey = key;
  ASSERT_EQ(SpriteSet_create(&set, w, h, count), 1);
  for (int k = 0; k < count; k++) {
    FillRect(set.frames[k], 0, 0, w, h, WHITE);
    made.push_back(set.frames[k]);
  }
  set.filled = count;
}

void GameTest::SetUp() {
  now = 500000;
  frames.hull = WhiteFrames(180, 140, 16, WHITE);
  frames.car = WhiteFrames(90, 60, 16, WHITE);
  frames.flatCar = WhiteFrames(90, 60, 16, WHITE);
  frames.explosion = FrameSet{};  // its size only, as the embedded one
  frames.explosion.width = 150;
  frames.explosion.height = 100;
  frames.explosion.count = 17;
  frames.explosion.key = BLACK;
  frames.blankCanvas.assign(CANVAS_W * CANVAS_H, WHITE);
  // All-zero masks: no pixel counts as solid until a test sets entries.
  frames.hullMask.assign(180 * 140 * 16, 0);
  frames.carMask.assign(90 * 60 * 16, 0);
  frames.ok = true;
  // World_init is given `frames`, so they are filled first.
  World_init(&w, &frames);
  clock = GameClock{};
  clock.ticks = TestClock;
  input = InputState{};
  sounds = SfxCalls{};

  // The frames the field is drawn with.
  MakeSet(hullSprites, 180, 140, 16, 0xFFFFFF);
  MakeSet(turretSprites, 180, 140, 16, 0xFFFFFF);
  MakeSet(carSprites, 90, 60, 16, 0xFFFFFF);
  MakeSet(explosionSprites, 150, 100, 17, 0x000000);
}

void GameTest::TearDown() {
  World_release(&w);
  // Resets the global failure hooks so that one test's injected failures do not carry into the
  // next.
  ShellList_failAllocationsAfter(-1);
  Vid_failSurfacesAfter(-1);
  for (Surface* s : made) Surface_release(s);
  made.clear();
  for (SpriteSet* set : {&hullSprites, &turretSprites, &carSprites, &explosionSprites}) {
    *set = SpriteSet{};
  }
}

void GameTest::ParkCarsExcept(int keep) {
  int row = 0;
  for (int i = 0; i < CAR_COUNT; i++) {
    if (i == keep) continue;
    // Marked Shot, which shell flight skips, and stacked at x 710: the ten parked cars take y 0,
    // 60 and so on up to 540.
    w.cars[i].state = Shot;
    w.cars[i].x = 710;
    w.cars[i].y = 60 * row++;
  }
}

int GameTest::Plays(Sfx s) const {
  // At 64 calls the list is full and later calls may have been lost.
  EXPECT_LT(sounds.count, SFX_CALLS_MAX) << "calls may have been dropped";
  int n = 0;
  for (int i = 0; i < sounds.count; i++) n += (sounds.calls[i].sound == s && sounds.calls[i].loop == 0);
  return n;
}

int GameTest::LastLoop(Sfx s) const {
  EXPECT_LT(sounds.count, SFX_CALLS_MAX) << "calls may have been dropped";
  // Stays -1 when the sound has no loop call; otherwise the on flag of its last one.
  int on = -1;
  for (int i = 0; i < sounds.count; i++) {
    const SfxCall& c = sounds.calls[i];
    if (c.sound == s && c.loop == 1) on = c.on;
  }
  return on;
}
