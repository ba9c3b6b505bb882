// fuzz_toptimelist.cpp -- arbitrary best-times files through the real file: load, save and
// load again, the screen's name entry and drawing.
//
// Input: one byte that chooses the rows whose check word is made to match (so that odd
// believed times, negative or huge, reach the table and the screen), then the file itself.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "besttimes/toptimelist.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "input/input.h"
#include "platform/sys.h"

static uint32_t fuzzNow = 0;
static uint32_t fuzzClock() { return fuzzNow; }

static Surface* target = nullptr;

static void mustNotHappen(const char* text) {
  std::fprintf(stderr, "unexpected message: %s\n", text);
  std::abort();
}

static char folder[] = "/dev/shm/walzenritt-fuzz-XXXXXX";
static char fallbackFolder[] = "/tmp/walzenritt-fuzz-XXXXXX";
static const char* made = nullptr;

static void removeFolder() {
  std::remove("toptimelist.ttt");
  if (made) rmdir(made);
}

static void setUpOnce() {
  if (target) return;
  // A folder of its own, in memory where there is one: the file is written at every run.
  made = mkdtemp(folder);
  if (!made) made = mkdtemp(fallbackFolder);
  if (!made || chdir(made) != 0) std::abort();
  std::atexit(removeFolder);
  Sys_setMessageHook(mustNotHappen);  // every save here must succeed
  Sys_setClock(fuzzClock);
  target = Vid_allocSurface(800, 600);
  bmpTopTimeList = Vid_allocSurface(800, 600);
  bmpText = Vid_allocSurface(491, 231);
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

static std::vector<uint8_t> readBack() {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen("toptimelist.ttt", "rb");
  if (!f) std::abort();
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
  std::fclose(f);
  return bytes;
}

static uint32_t little32(const uint8_t* p) {
  return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t rawSize) {
  if (rawSize == 0) return 0;
  setUpOnce();
  const uint8_t chosen = raw[0];
  std::vector<uint8_t> file(raw + 1, raw + rawSize);
  const size_t size = file.size();
  // The chosen rows get the check word that their time (as far as the file holds it) needs.
  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    if (!(chosen >> i & 1) || size < 124 + 4 * (size_t)i) continue;
    const uint32_t check = TOPTIME_CHECK_KEY - little32(&file[100 + 4 * i]);
    for (int k = 0; k < 4; ++k) file[120 + 4 * i + k] = (uint8_t)(check >> (8 * k));
  }
  std::remove("toptimelist.ttt");
  if (!file.empty()) {
    std::FILE* f = std::fopen("toptimelist.ttt", "wb");
    if (!f || std::fwrite(file.data(), 1, size, f) != size || std::fclose(f) != 0) std::abort();
  }

  TopTimeList_reset();
  TopTimeList_load();
  // Every time left standing carries its matching check word; the others are the empty value.
  // A whole row chosen above is believed, whatever its time.
  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    const bool valid = topTimeList.checks[i] + (uint32_t)topTimeList.times[i] == TOPTIME_CHECK_KEY;
    if (!valid && topTimeList.times[i] != TOPTIME_EMPTY) std::abort();
    if ((chosen >> i & 1) && size >= 124 + 4 * (size_t)i &&
        (uint32_t)topTimeList.times[i] != little32(&file[100 + 4 * i])) {
      std::abort();
    }
  }

  // A save with nothing entered leaves the file (or its absence) as it was.
  TopTimeList_save();
  std::FILE* untouched = std::fopen("toptimelist.ttt", "rb");
  if ((untouched != nullptr) != !file.empty()) std::abort();
  if (untouched) {
    std::fclose(untouched);
    if (readBack() != file) std::abort();
  }

  // Load, change a name, save, load: the same table, and the file keeps what follows its
  // 140 bytes.
  topTimeList.names[0][0] ^= 1;
  TopTimeList_save();
  const TopTimeList saved = topTimeList;
  const std::vector<uint8_t> written = readBack();
  if (written.size() != (size > TOPTIME_FILE_BYTES ? size : (size_t)TOPTIME_FILE_BYTES)) std::abort();
  uint8_t table[TOPTIME_FILE_BYTES];
  TopTimeList_toBytes(table);
  if (std::memcmp(written.data(), table, TOPTIME_FILE_BYTES) != 0) std::abort();
  if (size > TOPTIME_FILE_BYTES &&
      std::memcmp(written.data() + TOPTIME_FILE_BYTES, file.data() + TOPTIME_FILE_BYTES,
                  size - TOPTIME_FILE_BYTES) != 0) {
    std::abort();
  }
  TopTimeList_reset();
  TopTimeList_load();
  if (std::memcmp(&topTimeList, &saved, sizeof saved) != 0) std::abort();

  const uint8_t* data = file.data();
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
