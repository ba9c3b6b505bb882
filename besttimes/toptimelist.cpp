// toptimelist.cpp -- the five best times, their bytes in the file and entering a finished game
//
// The table's own rules only: where a time goes and what its bytes are. Reading and saving the
// file (toptimelist_file.cpp) builds on these; nothing here touches a file.
#include "besttimes/toptimelist.h"

#include <cstdio>
#include <cstring>


TopTimeList topTimeList = {
    {},
    {TOPTIME_EMPTY, TOPTIME_EMPTY, TOPTIME_EMPTY, TOPTIME_EMPTY, TOPTIME_EMPTY},
    {},
};
int32_t entryRow = 0;
int32_t entryCursor = 0;
uint8_t topTimeNew[TOPTIME_ROWS] = {};

enum { NAMES_AT = 0, TIMES_AT = 100, CHECKS_AT = 120 };

// Replaces byte `index` (0 = lowest) of a little-endian 32-bit word.
static uint32_t withByte(uint32_t word, int index, uint8_t value) {
  const int shift = 8 * index;
  return (word & ~(0xFFu << shift)) | ((uint32_t)value << shift);
}

void TopTimeList_loadBytes(const uint8_t* bytes, size_t size) {
  TopTimeList_decode(&topTimeList, bytes, size);
}

void TopTimeList_decode(TopTimeList* table, const uint8_t* bytes, size_t size) {
  if (size > TOPTIME_FILE_BYTES) size = TOPTIME_FILE_BYTES;
  // Byte by byte, so that a short file fills exactly what it holds, even half a number.
  for (size_t at = 0; at < size; ++at) {
    const uint8_t b = bytes[at];
    if (at < TIMES_AT) {
      table->names[at / TOPTIME_NAME][at % TOPTIME_NAME] = (char)b;
    } else if (at < CHECKS_AT) {
      int32_t& t = table->times[(at - TIMES_AT) / 4];
      t = (int32_t)withByte((uint32_t)t, (int)((at - TIMES_AT) % 4), b);
    } else {
      uint32_t& c = table->checks[(at - CHECKS_AT) / 4];
      c = withByte(c, (int)((at - CHECKS_AT) % 4), b);
    }
  }
  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    if (table->checks[i] + (uint32_t)table->times[i] != TOPTIME_CHECK_KEY) {
      table->times[i] = TOPTIME_EMPTY;  // name kept, rows not re-sorted
    }
  }
}

static void putLittle32(uint8_t* out, uint32_t v) {
  out[0] = (uint8_t)v;
  out[1] = (uint8_t)(v >> 8);
  out[2] = (uint8_t)(v >> 16);
  out[3] = (uint8_t)(v >> 24);
}

void TopTimeList_toBytes(uint8_t bytes[TOPTIME_FILE_BYTES]) { TopTimeList_encode(&topTimeList, bytes); }

void TopTimeList_encode(const TopTimeList* table, uint8_t bytes[TOPTIME_FILE_BYTES]) {
  std::memcpy(bytes + NAMES_AT, table->names, sizeof table->names);
  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    putLittle32(bytes + TIMES_AT + 4 * i, (uint32_t)table->times[i]);
    putLittle32(bytes + CHECKS_AT + 4 * i, table->checks[i]);
  }
}

int TopTimeList_place(const TopTimeList* table, int32_t time) {
  int r = 0;
  while (r < TOPTIME_ROWS && table->times[r] <= time) ++r;
  return r;
}

void TopTimeList_putRow(TopTimeList* table, int row, int32_t time, const char* name) {
  // Only the first 15 bytes of a name move; bytes 15 to 19 stay with their row.
  for (int j = TOPTIME_ROWS - 2; j >= row; --j) {
    table->times[j + 1] = table->times[j];
    std::memcpy(table->names[j + 1], table->names[j], TOPTIME_ENTRY_LENGTH);
  }
  table->times[row] = time;
  std::memcpy(table->names[row], name, TOPTIME_ENTRY_LENGTH);
}

int TopTimeList_insert(double elapsedSeconds) {
  const int32_t newTime = (int32_t)(elapsedSeconds * 100.0);

  const int r = TopTimeList_place(&topTimeList, newTime);
  if (r == TOPTIME_ROWS) {
    entryRow = TOPTIME_NO_ENTRY;
    entryCursor = TOPTIME_NO_ENTRY;
    return 1;
  }

  entryRow = r;
  const char empty[TOPTIME_ENTRY_LENGTH] = {};
  TopTimeList_putRow(&topTimeList, r, newTime, empty);
  for (int j = TOPTIME_ROWS - 2; j >= r; --j) topTimeNew[j + 1] = topTimeNew[j];
  topTimeNew[r] = 1;
  entryCursor = 0;
  return 1;
}
