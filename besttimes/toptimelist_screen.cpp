// toptimelist_screen.cpp -- the best-times screen and the typing of a new row's name
#include <cstdio>
#include <cstring>

#include "besttimes/toptimelist.h"
#include "gfx/text.h"
#include "input/input.h"
#include "platform/sys.h"

double lastTypeTime = 0.0;  // tick count when the last character was taken
double blinkStart = 0.0;    // tick count when the current cursor blink began

enum { TYPED_RETURN = 1, TYPED_BACKSPACE = 2 };
enum { REPEAT_MS = 200, CURSOR_ON_MS = 500, BLINK_PERIOD_MS = 1000 };
enum { ROW_Y = 200, ROW_STEP = 46, PLACE_X = 30, NAME_X = 100, TIME_X = 720 };

// Milliseconds from a remembered tick count to now, as the 32-bit counter measures them.
static uint32_t msSince(uint32_t now, double then) { return now - (uint32_t)then; }

// The entry may write into the name only while its row and cursor lie inside the table.
static bool entryOpen() {
  return entryCursor >= 0 && entryCursor < TOPTIME_ENTRY_LENGTH && entryRow >= 0 &&
         entryRow < TOPTIME_ROWS;
}

// Presses up to this number were made before the entry opened: a key already held then
// (Space still held from firing at the last car, say) types nothing until pressed again.
static uint32_t pressesAtOpen = 0;
// The press whose character was taken last: only that key, held on, repeats.
static uint32_t acceptedPress = 0;

// A new entry has its name still empty: the first frame writes the cursor into it.
static bool entryJustOpened() {
  return entryOpen() && entryCursor == 0 && topTimeList.names[entryRow][0] == 0;
}

// A fresh press is taken at once, also the same letter twice in a row; a key held on
// repeats its character once more than 200 ms have passed since it was last taken
// (Backspace, held, deletes one character a frame).
static void entryStep(uint32_t now) {
  const uint8_t typed = input.typedChar;
  const uint32_t press = input.typedPress;
  if (press <= pressesAtOpen) return;
  const bool fresh = input.typedFresh != 0;
  if (!fresh && press != acceptedPress) return;
  char* name = topTimeList.names[entryRow];
  const int32_t c = entryCursor;
  if (typed == TYPED_RETURN) {
    if (name[c] == '_') name[c] = ' ';
    entryCursor = TOPTIME_ENTRY_LENGTH;
  } else if (typed == TYPED_BACKSPACE) {
    if (c > 0) {
      name[c - 1] = 0;
      name[c] = 0;
      --entryCursor;
    }
  } else if (fresh || msSince(now, lastTypeTime) > REPEAT_MS) {
    name[c] = (char)typed;
    lastTypeTime = now;
    ++entryCursor;
  } else {
    return;
  }
  acceptedPress = press;
}

static void cursorBlink(uint32_t now) {
  const uint32_t since = msSince(now, blinkStart);
  topTimeList.names[entryRow][entryCursor] = since < CURSOR_ON_MS ? '_' : ' ';
  if (since > BLINK_PERIOD_MS) blinkStart = now;
}

int TopTimeList_show(Surface* target) {
  double seconds[TOPTIME_ROWS];
  for (int i = 0; i < TOPTIME_ROWS; ++i) seconds[i] = topTimeList.times[i] / 100.0;

  const Rect screen = {0, 0, 800, 600};
  if (Surface_blit(target, &screen, bmpTopTimeList, &screen, 0) != 0) return 0;

  const uint32_t now = Sys_ticks();
  if (entryJustOpened()) pressesAtOpen = input.typingPresses;
  if (input.typedChar != 0 && entryOpen()) entryStep(now);
  if (entryOpen()) cursorBlink(now);

  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    const int32_t y = ROW_Y + ROW_STEP * i;
    char text[32];
    std::snprintf(text, sizeof text, "%i.", i + 1);
    Text_bitmap(text, PLACE_X, y, 1, target);
    // A name read from a file may fill its whole field without a zero byte.
    char name[TOPTIME_NAME + 1];
    std::memcpy(name, topTimeList.names[i], TOPTIME_NAME);
    name[TOPTIME_NAME] = 0;
    Text_bitmap(name, NAME_X, y, 1, target);
    std::snprintf(text, sizeof text, "%.2f SEK", seconds[i]);
    Text_bitmap(text, TIME_X, y, 0, target);
  }
  return 1;
}
