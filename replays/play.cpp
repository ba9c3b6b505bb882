// play.cpp -- a replay's game in a world of its own
#include "replays/play.h"

#include <cstdio>

// Clears the run, then restarts the world at the recorded start tick. Only after World_restart are
// the steer, shot and explosion fields set, so the world starts from the recording's values, with
// the bindings and start input the tape carries.
void ReplayRun_start(ReplayRun* run, const Tape& tape) {
  run->tape = &tape;
  World_init(&run->world);
  run->input = InputMemory{};
  run->input.keyboardDevice = run->input.mouseDevice = true;  // the recording's devices
  run->clock = GameClock{};
  run->pause = PauseState{};
  run->passesPlayed = 0;
  run->ended = run->givenUp = run->failed = false;
  run->why[0] = '\0';
  const TapeStart& s = tape.start;
  World_restart(&run->world, (double)s.startTick);
  World& w = run->world;
  w.lastSteerTick = s.lastSteerTick;
  w.lastShotTick = s.lastShotTick;
  w.explosion.x = s.explosionX;
  w.explosion.y = s.explosionY;
  w.explosion.direction = s.explosionFrame;
  w.explosion.modeTicks = s.explosionTicks;
  w.explosionShown = s.explosionFrame;
  run->elapsedSeconds = 0.0;
  Input_setBindings(&run->input, s.bindings);
  Input_setStart(&run->input, s.input);
  run->input.repeatsPress = s.repeatsPress;
  Tape_startReading(&run->reader, &tape);
}

void ReplayRun_release(ReplayRun* run) { World_release(&run->world); }

// Plays the tape's next pass and says how the run stands. Failure and end are sticky, so once
// either is set every later call returns it at once. *played tells whether Play_pass advanced the
// game on this pass.
RunStep ReplayRun_pass(ReplayRun* run, SfxCalls* sounds, bool* played) {
  if (played) *played = false;
  if (run->failed) return RUN_FAILED;
  if (run->ended) return RUN_ENDED;
  const uint32_t n = run->tape->passCount;
  // A tape of n passes that has not ended after all n fails on the call that would read pass n +
  // 1.
  if (run->passesPlayed >= n) {
    std::snprintf(run->why, sizeof run->why,
                  "the game was still running after the last of its %u passes", (unsigned)n);
    run->failed = true;
    return RUN_FAILED;
  }
  if (!Tape_readPass(&run->reader, &run->pass, run->why, sizeof run->why)) {
    run->failed = true;
    return RUN_FAILED;
  }
  // The recorded pass goes to the input and clock before Input_update and Play_pass read them.
  Player_beginPass(run->pass, &run->input, &run->clock);
  Input_update(&run->input);
  const InputState& in = run->input.state;
  bool changed = false;
  const bool onPass = Play_pass(&run->world, &run->pause, in, run->pass.away, &run->clock,
                                sounds, &changed);
  if (played) *played = onPass;
  if (onPass) {
    run->elapsedSeconds = run->world.elapsedSeconds;
    if (World_finished(run->world) || in.quit) run->ended = true;
    if (in.endRound) {
      // Giving up counts as 999999 seconds elapsed and ends the run as given up.
      run->elapsedSeconds = 999999.0;
      run->givenUp = run->ended = true;
    }
  } else if (in.quit) {
    run->ended = true;
  }
  // The clock check comes after the count is raised, so the message numbers passes from 1 (for
  // example, pass 5 of 40).
  const bool matched = Player_passMatched(&run->clock);
  Player_stop(&run->clock);
  run->passesPlayed++;
  if (!matched) {
    std::snprintf(run->why, sizeof run->why,
                  "the game read its clock otherwise than recorded in pass %u of %u",
                  (unsigned)run->passesPlayed, (unsigned)n);
    run->failed = true;
    return RUN_FAILED;
  }
  // Every 20 passes the state the recording left: a replay that parts from it is told here.
  uint32_t expected;
  // The checkpoint is looked up by the zero-based index of the pass just played. With 20 passes
  // per checkpoint, a mismatch after pass 40 reports the play parting from pass 21.
  if (Tape_checkpointDue(run->passesPlayed - 1, *run->tape, &expected) &&
      (uint32_t)World_hash(run->world) != expected) {
    std::snprintf(run->why, sizeof run->why,
                  "the game plays differently from pass %u (its state after pass %u is not the "
                  "recorded one)",
                  (unsigned)(run->passesPlayed - TAPE_CHECKPOINT_PASSES + 1),
                  (unsigned)run->passesPlayed);
    run->failed = true;
    return RUN_FAILED;
  }
  return run->ended ? RUN_ENDED : RUN_ON;
}

// *reached is the elapsed time in hundredths when the world finished, for example 83.456 s gives
// 8345, and -1 otherwise. The checks run in order: stored failure, not ended, pass count, finish,
// end hash.
bool ReplayRun_playedAsRecorded(const ReplayRun* run, int32_t* reached, char* why,
                                size_t whySize) {
  *reached = -1;
  if (run->failed) {
    std::snprintf(why, whySize, "%s", run->why);
    return false;
  }
  const uint32_t n = run->tape->passCount;
  if (!run->ended) {
    std::snprintf(why, whySize, "the game was still running after the last of its %u passes",
                  (unsigned)n);
    return false;
  }
  if (World_finished(run->world)) *reached = (int32_t)(run->elapsedSeconds * 100.0);
  if (run->passesPlayed != n) {
    std::snprintf(why, whySize, "the game ended in pass %u, the recording has %u",
                  (unsigned)run->passesPlayed, (unsigned)n);
  } else if (*reached < 0) {
    std::snprintf(why, whySize, "the game ended without every car out of action");
  } else if (World_hash(run->world) != run->tape->endState) {
    std::snprintf(why, whySize, "the game ended in another state than recorded");
  } else {
    return true;
  }
  return false;
}
