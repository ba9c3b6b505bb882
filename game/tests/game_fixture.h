// game_fixture.h -- a playing field without pictures: hand-made frame sets, a test clock,
// recorded sounds
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/cars.h"
#include "game/explosion.h"
#include "game/hemp.h"
#include "game/sfx.h"
#include "game/shells.h"
#include "game/tank.h"
#include "game/vehicle.h"
#include "gfx/pixel.h"
#include "input/input.h"

enum : uint16_t { WHITE = 0xFFFF, BLACK = 0x0000, FILL_BLUE = 0x00FF };

struct SoundCall {
  SoundBuffer sound;
  int loop;  // 0 play, 1 loop
  int32_t pan, volume;
  int on;
};

// Fills the rectangle [left, right) x [top, bottom) of a surface with one value.
void FillRect(Surface* s, int left, int top, int right, int bottom, uint16_t value);
uint16_t PixelAt(Surface* s, int x, int y);

struct GameTest : ::testing::Test {
  static uint32_t now;
  static std::vector<SoundCall> sounds;
  std::vector<Surface*> made;

  void SetUp() override;
  void TearDown() override;

  // A test surface of w x h filled with one value; released after the test.
  Surface* NewSurface(int w, int h, uint16_t value);
  // Creates a set of white frames with the given key.
  void MakeSet(SpriteSet& set, int w, int h, int count, uint32_t key);
  // Takes every car but `keep` out of play: shot, in a column at x = 710 (boxes 710..800).
  void ParkCarsExcept(int keep);

  int Plays(SoundBuffer s) const;
  // The `on` of the last loop call of this sound, -1 when there was none.
  int LastLoop(SoundBuffer s) const;
};
