// game_fixture.cpp -- the test playing field
#include "game_fixture.h"

#include <cstring>

#include "platform/sys.h"
#include "platform/vid.h"

uint32_t GameTest::now = 0;
std::vector<SoundCall> GameTest::sounds;

static uint32_t TestClock() { return GameTest::now; }
static void RecordSound(SoundBuffer sound, int loop, int32_t pan, int32_t volume, int on) {
  GameTest::sounds.push_back({sound, loop, pan, volume, on});
}

// Distinct stand-ins for the sound handles; the hook keeps them away from the device.
static char fakeSounds[7];

void FillRect(Surface* s, int left, int top, int right, int bottom, uint16_t value) {
  uint16_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_EQ(Surface_lockPixels(s, &pixels, &pitch), 0);
  for (int y = top; y < bottom; y++) {
    for (int x = left; x < right; x++) pixels[y * (pitch / 2) + x] = value;
  }
  Surface_unlockPixels(s);
}

uint16_t PixelAt(Surface* s, int x, int y) {
  uint16_t v = 0x1234;
  EXPECT_EQ(Pixel_get(x, y, &v, s), 1);
  return v;
}

Surface* GameTest::NewSurface(int w, int h, uint16_t value) {
  Surface* s = Surface_create(w, h);
  EXPECT_NE(s, nullptr);
  if (s) {
    FillRect(s, 0, 0, w, h, value);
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
  sounds.clear();
  Sys_setClock(TestClock);
  Sfx_setHook(RecordSound);
  soundTracks = (SoundBuffer)&fakeSounds[0];
  soundShot = (SoundBuffer)&fakeSounds[1];
  soundTurret = (SoundBuffer)&fakeSounds[2];
  soundExplosion = (SoundBuffer)&fakeSounds[3];
  soundCrackle = (SoundBuffer)&fakeSounds[4];
  soundHemp = (SoundBuffer)&fakeSounds[5];
  soundMusic = (SoundBuffer)&fakeSounds[6];
  std::memset(&input, 0, sizeof input);
  std::memset(carMask, 0, sizeof carMask);
  std::memset(hullMask, 0, sizeof hullMask);
  lastSteerTick = 0;
  lastShotTick = 0;

  Tank_reset();
  MakeSet(hullSprites, 180, 140, 16, 0xFFFFFF);
  MakeSet(turretSprites, 180, 140, 16, 0xFFFFFF);
  MakeSet(carSprites, 90, 60, 16, 0xFFFFFF);
  MakeSet(flatCarSprites, 90, 60, 16, 0xFFFFFF);
  MakeSet(explosionSprites, 150, 100, 17, 0x000000);
  explosion = Vehicle{};
  explosion.sprites = &explosionSprites;
  for (int i = 0; i < CAR_COUNT; i++) {
    flatCanvas[i] = NewSurface(90, 60, WHITE);
    Surface_setColourKey(flatCanvas[i], 0xFFFFFF);
  }
  Cars_reset();
  sounds.clear();
}

void GameTest::TearDown() {
  ShellList_free(&shells);
  ShellList_failAllocationsAfter(-1);
  Vid_failSurfacesAfter(-1);
  for (Surface* s : made) Surface_release(s);
  made.clear();
  for (Surface*& canvas : flatCanvas) canvas = nullptr;
  for (SpriteSet* set : {&hullSprites, &turretSprites, &carSprites, &flatCarSprites,
                         &explosionSprites}) {
    *set = SpriteSet{};
  }
  soundTracks = soundShot = soundTurret = soundExplosion = soundCrackle = soundHemp = nullptr;
  soundMusic = nullptr;
  Sfx_setHook(nullptr);
  Sys_setClock(nullptr);
}

void GameTest::ParkCarsExcept(int keep) {
  int row = 0;
  for (int i = 0; i < CAR_COUNT; i++) {
    if (i == keep) continue;
    cars[i].state = Shot;
    cars[i].x = 710;
    cars[i].y = 60 * row++;
  }
}

int GameTest::Plays(SoundBuffer s) const {
  int n = 0;
  for (const SoundCall& c : sounds) n += (c.sound == s && c.loop == 0);
  return n;
}

int GameTest::LastLoop(SoundBuffer s) const {
  int on = -1;
  for (const SoundCall& c : sounds) {
    if (c.sound == s && c.loop == 1) on = c.on;
  }
  return on;
}
