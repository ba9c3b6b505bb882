// clock.h -- the game's own time: milliseconds that stand still while the game is paused
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Everything that measures game time reads a game's clock: the displayed clock and the
// entered time, the tank's steering tick and reload, the explosion's steps, the cars' seeds
// and the name entry's repeat. It runs with the tick count, less every span it was held; a
// pause holds it, so nothing else needs to know a pause happened. Each game (the live one, a
// replay watched or verified, a ghost) has a clock of its own.
struct GameClock {
  uint32_t (*ticks)() = nullptr;  // the tick count; null reads 0
  uint32_t heldTotal = 0;         // milliseconds the clock stood still
  uint32_t heldSince = 0;         // tick count when the running hold began
  bool held = false;
  // A replay's pass: its recorded readings, given one each time the clock is read, in place
  // of the tick count (then the clock is neither held nor started: the readings have every
  // pause in them already). Reading more often than recorded sets `overrun`.
  const std::vector<uint32_t>* readings = nullptr;
  size_t served = 0;
  bool overrun = false;
  // A recording: every reading made is appended here.
  std::vector<uint32_t>* tap = nullptr;
};

uint32_t Clock_now(GameClock* clock);
// Stops (true) or starts (false) the clock; a second hold or start changes nothing.
void Clock_hold(GameClock* clock, bool on);
bool Clock_held(const GameClock* clock);
// Forgets every held span: the clock reads the tick count again (start of a run).
void Clock_reset(GameClock* clock);
// The clock gives a replay pass's readings (null: the tick count again).
void Clock_play(GameClock* clock, const std::vector<uint32_t>* readings);
// The pass just played read the clock exactly as often as recorded.
bool Clock_playedAll(const GameClock* clock);
