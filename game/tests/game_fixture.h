// game_fixture.h -- a playing field with hand-made frames: a world on the test's own frames,
// a test clock, the sounds a pass asks for, and surfaces for the drawing tests
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/frames.h"
#include "game/world.h"
#include "game/world_draw.h"
#include "gfx/pixel.h"
#include "input/input.h"

enum : uint16_t { WHITE = 0xFFFF, BLACK = 0x0000, FILL_BLUE = 0x00FF };

// Fills the rectangle [left, right) x [top, bottom) of a surface with one value.
void FillRect(Surface* s, int left, int top, int right, int bottom, uint16_t value);
uint16_t PixelAt(Surface* s, int x, int y);

// A set of `count` white frames of w x h with the given key.
FrameSet WhiteFrames(int w, int h, int count, uint16_t key);
// Fills the rectangle [left, right) x [top, bottom) of frame f with one value.
void FillFrame(FrameSet* set, int f, int left, int top, int right, int bottom, uint16_t value);
// The entry of a mask laid out [column][row][frame] whose frames are h rows high.
uint8_t& MaskEntry(std::vector<uint8_t>& mask, int h, int c, int r, int f);

struct GameTest : ::testing::Test {
  static uint32_t now;  // the tick count the clock reads
  // The rules' frames, edited by the tests as plain data: every frame white, every mask
  // entry transparent, the canvases white.
  GameFrames frames;
  World w;
  GameClock clock;
  InputState input{};
  SfxCalls sounds;
  std::vector<Surface*> made;

  void SetUp() override;
  void TearDown() override;

  // A test surface of w x h filled with one value; released after the test.
  Surface* NewSurface(int w, int h, uint16_t value);
  // Creates a drawing set of white frames with the given key.
  void MakeSet(SpriteSet& set, int w, int h, int count, uint32_t key);
  // Takes every car but `keep` out of play: shot, in a column at x = 710 (boxes 710..800).
  void ParkCarsExcept(int keep);

  uint8_t& HullMask(int c, int r, int f) { return MaskEntry(frames.hullMask, 140, c, r, f); }
  uint8_t& CarMask(int l, int k, int f) { return MaskEntry(frames.carMask, 60, l, k, f); }
  // Pixel (x, y) of car i's flattened canvas.
  uint16_t& Canvas(int i, int x, int y) { return w.flatCanvas[i][y * CANVAS_W + x]; }

  // Plays of the sound asked for so far.
  int Plays(Sfx s) const;
  // The `on` of the last loop call of this sound, -1 when there was none.
  int LastLoop(Sfx s) const;
};
