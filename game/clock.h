// clock.h -- the game's own time: milliseconds that stand still while the game is paused
#pragma once
#include <cstdint>

// Everything that measures game time reads this clock: the displayed clock and the entered
// time, the tank's steering tick and reload, the explosion's steps, the cars' seeds and the
// name entry's repeat. It runs with the tick count, less every span it was held; a pause
// holds it, so nothing else needs to know a pause happened.
uint32_t Clock_now();
// Stops (true) or starts (false) the clock; a second hold or start changes nothing.
void Clock_hold(bool on);
bool Clock_held();
// Forgets every held span: the clock reads the tick count again (start of a run).
void Clock_reset();

// A replay owns the clock: `source` gives every reading in place of the tick count (null: the
// tick count again), and `tap` sees every reading made (null: none). While a source is set the
// clock is not held or started: the readings it gives have every pause in them already.
void Clock_setSource(uint32_t (*source)());
void Clock_setTap(void (*tap)(uint32_t reading));
