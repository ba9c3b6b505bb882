// toptimelist_screen.cpp -- the best-times screen and the typing of a new row's name
#include <cstdio>
#include <cstring>

#include "besttimes/toptimelist.h"
#include "gfx/text.h"
#include "input/input.h"

double lastTypeTime = 0.0;  // tick count when the last character was taken
double blinkStart = 0.0;    // tick count when the current cursor blink began

enum { CURSOR_ON_MS = 500, BLINK_PERIOD_MS = 1000 };
enum { ROW_Y = 200, ROW_STEP = 46, PLACE_X = 30, NAME_X = 100, TIME_X = 720 };

// Milliseconds from a remembered tick count to now, as the 32-bit counter measures them.
static uint32_t msSince(uint32_t now, double then) { return now - (uint32_t)then; }

// The entry may write into the name only while its row and cursor lie inside the table.
static bool entryOpen() {
  return entryCursor >= 0 && entryCursor < TOPTIME_ENTRY_LENGTH && entryRow >= 0 &&
         entryRow < TOPTIME_ROWS;
}

// A game controller's letter under the cursor, chosen with up and down.
static const char kPadLetters[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ";
enum { PAD_LETTERS = sizeof kPadLetters - 1 };
static int padLetter = 0;  // under the cursor; 0, the space, shows as the cursor

// A new entry has its name still empty: the first frame writes the cursor into it.
static bool entryJustOpened() {
  return entryOpen() && entryCursor == 0 && topTimeList.names[entryRow][0] == 0;
}

// The character typed in this frame goes into the name (the input decides which press
// counts: a fresh one at once, a held one again after 200 ms).
static void entryStep(InputMemory* in, uint32_t now) {
  const uint8_t typed = Input_typed(in, now);
  if (!typed) return;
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
  } else {
    name[c] = (char)typed;
    lastTypeTime = now;
    ++entryCursor;
  }
  padLetter = 0;
}

// A game controller enters the name arcade-style: up and down change the letter under the
// cursor (held, every 200 ms), right or A moves on with it, B deletes, Start finishes.
static void padStep(InputMemory* in, uint32_t now) {
  const uint8_t* pressed = in->state.pressed;
  char* name = topTimeList.names[entryRow];
  if (pressed[ACT_LETTER_DELETE] && entryCursor > 0) {
    name[entryCursor - 1] = 0;
    name[entryCursor] = 0;
    --entryCursor;
    padLetter = 0;
  }
  const bool up = Input_repeats(in, ACT_LETTER_UP, now);
  const bool down = Input_repeats(in, ACT_LETTER_DOWN, now);
  const int step = up ? 1 : down ? -1 : 0;
  if (step) padLetter = (padLetter + step + PAD_LETTERS) % PAD_LETTERS;
  if (pressed[ACT_LETTER_NEXT]) {
    name[entryCursor] = kPadLetters[padLetter];
    lastTypeTime = now;
    padLetter = 0;
    ++entryCursor;
  }
  // Start takes the letter shown, as Return takes the name as it shows.
  if (pressed[ACT_LETTER_DONE] && entryOpen()) {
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

int TopTimeList_show(Surface* target, InputMemory* in, uint32_t now) {
  double seconds[TOPTIME_ROWS];
  for (int i = 0; i < TOPTIME_ROWS; ++i) seconds[i] = topTimeList.times[i] / 100.0;

  const Rect screen = {0, 0, 800, 600};
  if (Surface_blit(target, &screen, bmpTopTimeList, &screen, 0) != 0) return 0;

  // The poll that opened the entry was made as the game ended: what it saw pressed is play.
  const bool opening = entryJustOpened();
  if (opening) {
    Input_beginEntry(in);
    padLetter = 0;
  }
  if (entryOpen()) entryStep(in, now);
  if (!opening && entryOpen()) padStep(in, now);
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
