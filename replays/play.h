// play.h -- a replay's game played pass by pass in a world of its own (no window, no sound
// device, no waiting): for watching, verifying and racing a ghost
#pragma once
#include <cstdint>

#include "game/play.h"
#include "replays/tape.h"

struct ReplayRun {
  const Tape* tape = nullptr;
  World world;
  InputMemory input;
  GameClock clock;
  PauseState pause;
  TapeReader reader;
  TapePass pass;
  uint32_t passesPlayed = 0;  // passes of the tape run so far
  bool ended = false;         // the game left play (finished, quit or given up)
  bool givenUp = false;
  double elapsedSeconds = 0.0;  // as the game entered it: 999999 for a game given up
  bool failed = false;        // the tape could not be read or left the recorded game
  char why[200] = "";
};

enum RunStep { RUN_ON, RUN_ENDED, RUN_FAILED };

// A new game as F2 starts one, at the tape's recorded start, then what a new game does not
// reset (the tank's timers, the explosion, the input as it stood, the recording's bindings).
void ReplayRun_start(ReplayRun* run, const Tape& tape);
void ReplayRun_release(ReplayRun* run);
// The next recorded pass: the input it was handed, the pause, the world's pass on the
// recorded clock readings. `sounds` (may be null) gets what the pass asks to be heard;
// `played` (may be null) whether it was a pass of play (not paused).
RunStep ReplayRun_pass(ReplayRun* run, SfxCalls* sounds, bool* played);
// After the last pass: true when the game played exactly as recorded and ended with every
// car out of action in the recorded pass and end state; else why not. `reached`: the time
// reached (hundredths), -1 when it did not end.
bool ReplayRun_playedAsRecorded(const ReplayRun* run, int32_t* reached, char* why, size_t whySize);
