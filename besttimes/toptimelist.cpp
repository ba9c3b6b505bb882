// toptimelist.cpp -- the five best times, their bytes in the file and entering a finished game
#include "besttimes/toptimelist.h"

#include <cstdio>
#include <cstring>

#include "game/sfx.h"
#include "input/input.h"

TopTimeList topTimeList = {
    {},
    {TOPTIME_EMPTY, TOPTIME_EMPTY, TOPTIME_EMPTY, TOPTIME_EMPTY, TOPTIME_EMPTY},
    {},
};
int32_t entryRow = 0;
int32_t entryCursor = 0;

enum { NAMES_AT = 0, TIMES_AT = 100, CHECKS_AT = 120 };

void TopTimeList_reset() {
  std::memset(topTimeList.names, 0, sizeof topTimeList.names);
  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    topTimeList.times[i] = TOPTIME_EMPTY;
    topTimeList.checks[i] = 0;
  }
  entryRow = 0;
  entryCursor = 0;
  lastTypeTime = 0.0;
  blinkStart = 0.0;
  TopTimeFile_reset();
}

// Replaces byte `index` (0 = lowest) of a little-endian 32-bit word.
static uint32_t withByte(uint32_t word, int index, uint8_t value) {
  const int shift = 8 * index;
  return (word & ~(0xFFu << shift)) | ((uint32_t)value << shift);
}

void TopTimeList_loadBytes(const uint8_t* bytes, size_t size) {
  if (size > TOPTIME_FILE_BYTES) size = TOPTIME_FILE_BYTES;
  // Byte by byte, so that a short file fills exactly what it holds, even half a number.
  for (size_t at = 0; at < size; ++at) {
    const uint8_t b = bytes[at];
    if (at < TIMES_AT) {
      topTimeList.names[at / TOPTIME_NAME][at % TOPTIME_NAME] = (char)b;
    } else if (at < CHECKS_AT) {
      int32_t& t = topTimeList.times[(at - TIMES_AT) / 4];
      t = (int32_t)withByte((uint32_t)t, (int)((at - TIMES_AT) % 4), b);
    } else {
      uint32_t& c = topTimeList.checks[(at - CHECKS_AT) / 4];
      c = withByte(c, (int)((at - CHECKS_AT) % 4), b);
    }
  }
  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    if (topTimeList.checks[i] + (uint32_t)topTimeList.times[i] != TOPTIME_CHECK_KEY) {
      topTimeList.times[i] = TOPTIME_EMPTY;  // name kept, rows not re-sorted
    }
  }
}

static void putLittle32(uint8_t* out, uint32_t v) {
  out[0] = (uint8_t)v;
  out[1] = (uint8_t)(v >> 8);
  out[2] = (uint8_t)(v >> 16);
  out[3] = (uint8_t)(v >> 24);
}

void TopTimeList_toBytes(uint8_t bytes[TOPTIME_FILE_BYTES]) {
  std::memcpy(bytes + NAMES_AT, topTimeList.names, sizeof topTimeList.names);
  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    putLittle32(bytes + TIMES_AT + 4 * i, (uint32_t)topTimeList.times[i]);
    putLittle32(bytes + CHECKS_AT + 4 * i, topTimeList.checks[i]);
  }
}

int TopTimeList_insert(double elapsedSeconds) {
  Input_update();
  Sfx_loop(soundTurret, 0, 0, 0);
  Sfx_loop(soundTracks, 0, 0, 0);
  Sfx_loop(soundCrackle, 0, 0, 0);

  const int32_t newTime = (int32_t)(elapsedSeconds * 100.0);

  int32_t r = 0;
  while (r < TOPTIME_ROWS && topTimeList.times[r] <= newTime) ++r;
  if (r == TOPTIME_ROWS) {
    entryRow = TOPTIME_NO_ENTRY;
    entryCursor = TOPTIME_NO_ENTRY;
    return 1;
  }

  entryRow = r;
  // Only the first 15 bytes of a name move; bytes 15 to 19 stay with their row.
  for (int32_t j = TOPTIME_ROWS - 2; j >= r; --j) {
    topTimeList.times[j + 1] = topTimeList.times[j];
    std::memcpy(topTimeList.names[j + 1], topTimeList.names[j], TOPTIME_ENTRY_LENGTH);
  }
  entryCursor = 0;
  topTimeList.times[r] = newTime;
  std::memset(topTimeList.names[r], 0, TOPTIME_ENTRY_LENGTH);
  return 1;
}
