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

// A game controller's letter under the cursor, chosen with up and down.
static const char kPadLetters[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ";
enum { PAD_LETTERS = sizeof kPadLetters - 1 };
static int padLetter = 0;          // under the cursor; 0, the space, shows as the cursor
static bool padRepeats = false;    // up or down was pressed in this entry and is held on
static uint32_t padStepTime = 0;   // tick count of the last change by up or down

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
  padLetter = 0;
}

// A game controller enters the name arcade-style: up and down change the letter under the
// cursor (held, every 200 ms), right or A moves on with it, B deletes, Start finishes.

static void padStep(uint32_t now) {
  const uint32_t pressed = input.padPressed, held = input.padHeld;
  char* name = topTimeList.names[entryRow];
  if ((pressed & PAD_B) && entryCursor > 0) {
    name[entryCursor - 1] = 0;
    name[entryCursor] = 0;
    --entryCursor;
    padLetter = 0;
  }
  int step = 0;
  if (pressed & (PAD_UP | PAD_DOWN)) {
    step = (pressed & PAD_UP) ? 1 : -1;
    padRepeats = true;
  } else if (!(held & (PAD_UP | PAD_DOWN))) {
    padRepeats = false;
  } else if (padRepeats && msSince(now, padStepTime) > REPEAT_MS) {
    step = (held & PAD_UP) ? 1 : -1;
  }
  if (step) {
    padLetter = (padLetter + step + PAD_LETTERS) % PAD_LETTERS;
    padStepTime = now;
  }
  if (pressed & (PAD_A | PAD_RIGHT)) {
    name[entryCursor] = kPadLetters[padLetter];
    lastTypeTime = now;
    padLetter = 0;
    ++entryCursor;
  }
  // Start takes the letter shown, as Return takes the name as it shows.
  if ((pressed & PAD_START) && entryOpen()) {
    if (padLetter) name[entryCursor++] = kPadLetters[padLetter];
    else name[entryCursor] = ' ';
    padLetter = 0;
    entryCursor = TOPTIME_ENTRY_LENGTH;
  }
}

static void cursorBlink(uint32_t now) {
  const uint32_t since = msSince(now, blinkStart);
  if (padLetter) {
    topTimeList.names[entryRow][entryCursor] = kPadLetters[padLetter];
    return;
  }
  topTimeList.names[entryRow][entryCursor] = since < CURSOR_ON_MS ? '_' : ' ';
  if (since > BLINK_PERIOD_MS) blinkStart = now;
}

int TopTimeList_show(Surface* target) {
  double seconds[TOPTIME_ROWS];
  for (int i = 0; i < TOPTIME_ROWS; ++i) seconds[i] = topTimeList.times[i] / 100.0;

  const Rect screen = {0, 0, 800, 600};
  if (Surface_blit(target, &screen, bmpTopTimeList, &screen, 0) != 0) return 0;

  const uint32_t now = Sys_ticks();
  // The poll that opened the entry was made as the game ended: what it saw pressed is play.
  const bool opening = entryJustOpened();
  if (opening) {
    pressesAtOpen = input.typingPresses;
    padLetter = 0;
    padRepeats = false;
  }
  if (input.typedChar != 0 && entryOpen()) entryStep(now);
  if (!opening && entryOpen()) padStep(now);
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
