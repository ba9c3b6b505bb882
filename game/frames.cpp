// frames.cpp -- the rules' frames and masks from the embedded pictures
#include "game/frames.h"

#include <cstring>

#include "platform/picture.h"

// Reads `bytes` bytes little-endian, lowest first, the order in which BMP header fields are
// stored.
static uint32_t le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; i++) v |= (uint32_t)p[i] << (8 * i);
  return v;
}

// The value the display stores for a colour: the top bits of each channel, 5-6-5.
static uint16_t to565(uint8_t r, uint8_t g, uint8_t b) {
  // Keeps the top 5, 6 and 5 bits: white (255,255,255) gives 0xFFFF, pure red gives 0xF800, pure
  // blue 0x001F.
  return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

bool FrameSet_cut(FrameSet* set, const Picture& sheet, int32_t width, int32_t height,
                  const int32_t* perRow, int32_t rows) {
  *set = FrameSet{};
  // The pixel vector must match the stated size, so the row copies below stay inside it.
  if (width <= 0 || height <= 0 || sheet.pixels.size() != (size_t)sheet.width * sheet.height)
    return false;
  int32_t count = 0;
  for (int32_t row = 0; row < rows; row++) {
    // Each row's frames must fit side by side and its band must fit below the earlier ones: four
    // 180-wide rows of 140 need a sheet at least 720 x 560.
    if (perRow[row] * width > sheet.width || (row + 1) * height > sheet.height) return false;
    count += perRow[row];
  }
  set->width = width;
  set->height = height;
  set->count = count;
  set->pixels.resize((size_t)count * width * height);
  int32_t f = 0;
  for (int32_t row = 0; row < rows; row++) {
    for (int32_t i = 0; i < perRow[row]; i++, f++) {
      for (int32_t r = 0; r < height; r++) {
        // Frames are numbered row by row, left to right; frame i of a row starts at column i *
        // width, and its row r is sheet line row * height + r.
        const uint16_t* line = sheet.pixels.data() + (size_t)(row * height + r) * sheet.width + i * width;
        std::memcpy(&set->pixels[((size_t)f * height + r) * width], line, sizeof(uint16_t) * width);
      }
    }
  }
  return true;
}

bool FrameSet_fromBmp(FrameSet* set, const uint8_t* bmp, size_t size, int32_t width,
                      int32_t height, const int32_t* perRow, int32_t rows) {
  *set = FrameSet{};
  // Every header field read below lies within the first 54 bytes.
  if (!bmp || size < 54 || bmp[0] != 'B' || bmp[1] != 'M') return false;
  const uint32_t offset = le(bmp + 10, 4);
  const int32_t sheetW = (int32_t)le(bmp + 18, 4);
  const int32_t rawH = (int32_t)le(bmp + 22, 4);
  const uint32_t bits = le(bmp + 28, 2), compression = le(bmp + 30, 4);
  // Only uncompressed 24-bit pixels; INT32_MIN is refused because its negation overflows.
  if (bits != 24 || compression != 0 || sheetW <= 0 || rawH == 0 || rawH == INT32_MIN) return false;
  const bool bottomUp = rawH > 0;
  const int32_t sheetH = bottomUp ? rawH : -rawH;
  // Stored rows are padded to a multiple of 4 bytes: width 90 gives 270 bytes, stride 272.
  const size_t stride = ((size_t)sheetW * 3 + 3) & ~(size_t)3;
  // The data after the offset must hold sheetH whole rows; dividing avoids overflowing a multiply.
  if (offset > size || (size - offset) / stride < (size_t)sheetH) return false;
  for (int32_t row = 0; row < rows; row++)
    if (perRow[row] * width > sheetW || (row + 1) * height > sheetH) return false;
  Picture sheet;
  sheet.width = sheetW;
  sheet.height = sheetH;
  sheet.pixels.resize((size_t)sheetW * sheetH);
  for (int32_t y = 0; y < sheetH; y++) {
    // A positive stored height means the last stored row is the top one, so row y comes from row
    // sheetH - 1 - y.
    const uint8_t* line = bmp + offset + stride * (size_t)(bottomUp ? sheetH - 1 - y : y);
    for (int32_t x = 0; x < sheetW; x++) {
      const uint8_t* p = line + 3 * (size_t)x;  // blue, green, red
      sheet.pixels[(size_t)y * sheetW + x] = to565(p[2], p[1], p[0]);
    }
  }
  return FrameSet_cut(set, sheet, width, height, perRow, rows);
}

void CollisionMask_build(std::vector<uint8_t>* mask, const FrameSet& set) {
  const int32_t w = set.width, h = set.height;
  // Room for 16 frames whatever the count; frames beyond the set's count stay transparent.
  mask->assign((size_t)w * h * 16, 0);
  for (int32_t f = 0; f < 16 && f < set.count; f++)
    for (int32_t r = 0; r < h; r++)
      for (int32_t c = 0; c < w; c++) {
        // White (0xFFFF) and 0x00FF are transparent, every other value solid, stored in the layout
        // Mask_at reads.
        const uint16_t v = FrameSet_pixel(set, f, c, r);
        (*mask)[((size_t)c * h + r) * 16 + f] = (v == 0x00FF || v == 0xFFFF) ? 0 : 1;
      }
}

static bool fromResource(FrameSet* set, const char* name, int32_t w, int32_t h,
                         const int32_t* perRow, int32_t rows) {
  Picture sheet;
  return Picture_load(name, &sheet) && FrameSet_cut(set, sheet, w, h, perRow, rows);
}

GameFrames Frames_build() {
  GameFrames f;
  static const int32_t four[4] = {4, 4, 4, 4};
  bool ok = fromResource(&f.hull, "BMP_PANZER", 180, 140, four, 4);
  // The load comes before `&& ok`, so every picture is still loaded after an earlier one fails.
  ok = fromResource(&f.car, "BMP_AUTO", 90, 60, four, 4) && ok;
  ok = fromResource(&f.flatCar, "BMP_PLATT", 90, 60, four, 4) && ok;
  static const int32_t one[1] = {1};
  FrameSet blank;
  ok = fromResource(&blank, "BMP_PLATTAUTO", 90, 60, one, 1) && ok;
  f.blankCanvas = blank.pixels;
  // The explosion gets only its frame size and count, no pixels.
  f.explosion.width = 150;
  f.explosion.height = 100;
  f.explosion.count = 17;
  f.explosion.key = 0x0000;
  CollisionMask_build(&f.hullMask, f.hull);
  CollisionMask_build(&f.carMask, f.car);
  // A missing or wrongly sized canvas becomes plain white 90 x 60, while ok still reports the
  // failure.
  if (f.blankCanvas.size() != 90 * 60) f.blankCanvas.assign(90 * 60, 0xFFFF);
  f.ok = ok;
  return f;
}

const GameFrames& Frames_get() {
  // A function-local static is built on the first call only, and C++ makes that initialisation
  // thread-safe.
  static const GameFrames frames = Frames_build();
  return frames;
}
