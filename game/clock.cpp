// clock.cpp -- the game's own time, the tick count less the paused spans
#include "game/clock.h"

#include "platform/sys.h"

static uint32_t heldTotal = 0;  // milliseconds the clock stood still
static uint32_t heldSince = 0;  // tick count when the running hold began
static bool held = false;
static uint32_t (*source)() = nullptr;
static void (*tap)(uint32_t) = nullptr;

uint32_t Clock_now() {
  const uint32_t now = source ? source() : (held ? heldSince : Sys_ticks()) - heldTotal;
  if (tap) tap(now);
  return now;
}

void Clock_setSource(uint32_t (*s)()) { source = s; }
void Clock_setTap(void (*t)(uint32_t)) { tap = t; }

void Clock_hold(bool on) {
  if (on == held || source) return;
  const uint32_t now = Sys_ticks();
  if (on) heldSince = now;
  else heldTotal += now - heldSince;
  held = on;
}

bool Clock_held() { return held; }

void Clock_reset() {
  heldTotal = heldSince = 0;
  held = false;
}
