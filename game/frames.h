// frames.h -- the frames the rules of play look at, as plain pixels: built once from the
// embedded pictures, never changed afterwards, shared by every world
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/picture.h"

// Equally sized frames cut from a sheet, in the display's 16-bit pixel values (5-6-5).
struct FrameSet {
  int32_t width = 0, height = 0, count = 0;
  uint16_t key = 0xFFFF;          // the transparent value (white; black for the explosion)
  std::vector<uint16_t> pixels;   // frame f, row r, column c at (f * height + r) * width + c
};

struct GameFrames {
  FrameSet hull, car, flatCar;
  FrameSet explosion;             // only its frame size: no rule looks at its pixels
  std::vector<uint16_t> blankCanvas;  // BMP_PLATTAUTO, 90 x 60: a car's fresh canvas
  // Solid (1) or transparent (0), laid out [column][row][frame]: the hull's 180 x 140 x 16
  // and the car's 90 x 60 x 16 entries.
  std::vector<uint8_t> hullMask, carMask;
  bool ok = false;                // every picture was there and whole
};

// The frames, built on first use from the embedded pictures (thread-safe).
const GameFrames& Frames_get();
// Builds them anew (what Frames_get does once).
GameFrames Frames_build();
// Cuts equally sized frames from a sheet: `perRow` frames from each of the sheet's rows in
// turn, `rows` rows. False when the sheet is too small for the cut.
bool FrameSet_cut(FrameSet* set, const Picture& sheet, int32_t width, int32_t height,
                  const int32_t* perRow, int32_t rows);
// Builds a set of 16-bit frames from a 24-bit BMP image: `perRow` frames from each of the
// sheet's rows in turn, `rows` rows (the explosion's last row has five). False when the
// bytes are no such picture or too small for the cut.
bool FrameSet_fromBmp(FrameSet* set, const uint8_t* bmp, size_t size, int32_t width,
                      int32_t height, const int32_t* perRow, int32_t rows);
inline uint16_t FrameSet_pixel(const FrameSet& s, int32_t f, int32_t c, int32_t r) {
  return s.pixels[((size_t)f * s.height + r) * s.width + c];
}
// A mask [column][row][frame] of a set's first 16 frames: 0 for 0x00FF and 0xFFFF.
void CollisionMask_build(std::vector<uint8_t>* mask, const FrameSet& set);
inline uint8_t Mask_at(const std::vector<uint8_t>& mask, int32_t h, int32_t c, int32_t r,
                       int32_t f) {
  return mask[((size_t)c * h + r) * 16 + f];
}
