// demo.h -- the title's demo: after 20 s on the title without input, the best game plays
//
// Row 1's replay, or without one the game recorded with the build (assets/demo.wzr), plays in
// the title's passes at its recorded pace, in the normal picture and sound with a small "DEMO",
// in a world of its own: nothing of the live game changes and no file is written. Its end, or
// any key, mouse or controller button, goes back to the title; that press starts no game.
// Escape still quits at once.
#pragma once
#include <cstdint>

#include "replays/play.h"

enum : uint32_t { DEMO_IDLE_MS = 20000 };

// A pass on the title after the input's poll: true when the title may take a start now (false
// while the key that ended a demo is still held). Counts the idle time and starts the demo
// when it reaches 20 s.
bool Demo_titleInput(const InputState& in);
// The demo is playing: its passes take the title's place.
bool Demo_running();
// One pass of the demo: the input polled, the game's next pass drawn and heard, paced at 50 ms.
// A press ends it (Escape: the game quits), as does its game's end.
void Demo_pass();
// The run ends: a demo still playing stops.
void Demo_stop();

// For tests: what the last demo played, and how it ended.
struct DemoRecord {
  int count = 0;            // demos begun in this run
  bool bundled = false;     // the game recorded with the build (no replay of row 1)
  uint32_t passesRun = 0;   // passes of its recording it ran
  uint32_t passCount = 0;   // passes its recording has
  bool playedAsRecorded = false;  // it ran to its recorded end, as recorded
  bool stoppedByPlayer = false;
};
const DemoRecord& Demo_last();
// The tape of the game recorded with the build (false when it cannot be read).
bool Demo_bundledTape(Tape* tape, char* why, size_t whySize);
