// fuzz_toptimelist.cpp -- arbitrary best-times files: the loader, the screen's name entry and drawing
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "besttimes/toptimelist.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "input/input.h"
#include "platform/sys.h"

static uint32_t fuzzNow = 0;
static uint32_t fuzzClock() { return fuzzNow; }

static Surface* target = nullptr;

static void setUpOnce() {
  if (target) return;
  Sys_setClock(fuzzClock);
  target = Surface_new(800, 600);
  bmpTopTimeList = Surface_new(800, 600);
  bmpText = Surface_new(491, 231);
  if (!target || !bmpTopTimeList || !bmpText) std::abort();
  // A glyph sheet whose every pixel is drawn, so that any read of a glyph is a real copy.
  uint16_t* pixels = nullptr;
  int pitch = 0;
  if (Surface_lockPixels(bmpText, &pixels, &pitch) != 0) std::abort();
  for (int y = 0; y < 231; ++y) {
    for (int x = 0; x < 491; ++x) pixels[y * (pitch / 2) + x] = (uint16_t)(1 + x + y);
  }
  Surface_unlockPixels(bmpText);
  Surface_setColourKey(bmpText, 0x000000);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUpOnce();
  TopTimeList_reset();
  TopTimeList_loadBytes(data, size);

  // Every time left standing carries its matching check word; the others are the empty value.
  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    const bool valid = topTimeList.checks[i] + (uint32_t)topTimeList.times[i] == TOPTIME_CHECK_KEY;
    if (!valid && topTimeList.times[i] != TOPTIME_EMPTY) std::abort();
  }

  // What follows the file's 140 bytes steers a few frames of the screen: the entry's
  // row and cursor (also out of range), then one typed character and one tick step per frame.
  size_t at = TOPTIME_FILE_BYTES;
  if (at + 2 <= size) {
    entryRow = (int8_t)data[at];
    entryCursor = (int8_t)data[at + 1];
    at += 2;
  } else {
    entryRow = TOPTIME_NO_ENTRY;
    entryCursor = TOPTIME_NO_ENTRY;
  }
  int frames = 0;
  do {
    input.typedChar = at < size ? data[at++] : 0;
    fuzzNow += at < size ? data[at++] * 4u : 40u;
    TopTimeList_show(target);
    for (int i = 0; i < TOPTIME_ROWS; ++i) {
      char name[TOPTIME_NAME + 1] = {};
      for (int k = 0; k < TOPTIME_NAME; ++k) name[k] = topTimeList.names[i][k];
      // The pen starts somewhere between well left of the surface and beyond 788.
      const int32_t x = (uint8_t)name[1] * 4 - 200;
      Text_pixel(x, 8 + 148 * i, 0, target, name);
    }
  } while (at < size && ++frames < 64);
  return 0;
}
