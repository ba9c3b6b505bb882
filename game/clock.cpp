// clock.cpp -- the game's own time, the tick count less the paused spans
#include "game/clock.h"

static uint32_t ticksOf(const GameClock* c) { return c->ticks ? c->ticks() : 0; }

uint32_t Clock_now(GameClock* c) {
  uint32_t now;
  // During a replay each read takes the next recorded reading; a read past the end repeats the
  // last one (0 if none) and sets overrun, so Clock_playedAll then returns false.
  if (c->readings) {
    const std::vector<uint32_t>& r = *c->readings;
    if (c->served < r.size()) {
      now = r[c->served++];
    } else {
      c->overrun = true;
      now = r.empty() ? 0 : r.back();
    }
  } else {
    // Live, the reading is the tick count less all finished holds, frozen at the hold's start
    // while held: ticks 5000 with 1200 held so far reads 3800.
    now = (c->held ? c->heldSince : ticksOf(c)) - c->heldTotal;
  }
  if (c->tap) c->tap->push_back(now);
  return now;
}

void Clock_hold(GameClock* c, bool on) {
  if (on == c->held || c->readings) return;
  const uint32_t now = ticksOf(c);
  // Ending a hold adds its span: held at 2000 and started at 2600 adds 600.
  if (on) c->heldSince = now;
  else c->heldTotal += now - c->heldSince;
  c->held = on;
}

bool Clock_held(const GameClock* c) { return c->held; }

void Clock_reset(GameClock* c) {
  c->heldTotal = c->heldSince = 0;
  c->held = false;
}

void Clock_play(GameClock* c, const std::vector<uint32_t>* readings) {
  c->readings = readings;
  c->served = 0;
  c->overrun = false;
}

bool Clock_playedAll(const GameClock* c) {
  return c->readings && !c->overrun && c->served == c->readings->size();
}
