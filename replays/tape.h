// tape.h -- a game as the devices and the game clock gave it: recorded in memory, played back
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/input.h"

// What a game starts from besides what every new game resets: the game clock at its start,
// the tank's steering and reload ticks, where the explosion stood last, the frame-rate display,
// the input as it stood, and the keys and buttons the actions were bound to.
struct TapeStart {
  uint32_t startTick, lastSteerTick, lastShotTick;
  int32_t explosionX, explosionY, explosionFrame;
  uint32_t explosionTicks;
  uint8_t frameRateOn;
  InputStart input;
  InputBindings bindings = Input_defaultBindings();
  // The system's repeat of a held key counted as a press when the game was recorded
  // (replays of formats 1 and 2).
  bool repeatsPress = false;
};

// A whole game, pass by pass (a pass is one round of the main loop): the events the devices
// handed on before it, the game clock's readings in the order the pass made them, and whether
// the player was away (the window without the keyboard, or minimised). A few bytes a pass.
struct Tape {
  TapeStart start{};
  std::vector<uint8_t> passes;  // encoded as docs/replay-format.md tells
  uint32_t passCount = 0;
  int32_t hundredths = -1;  // the finished game's time
  uint64_t endState = 0;    // World_hash() after the last pass
  // The low 32 bits of World_hash() after every TAPE_CHECKPOINT_PASSES-th pass (passes 20,
  // 40, ...): a replay that plays otherwise is caught near where it parts from the recording.
  // Empty for files of formats 1 and 2, which have none.
  std::vector<uint32_t> checkpoints;
};

enum : uint32_t { TAPE_CHECKPOINT_PASSES = 20 };
// A playing pass lasts at least this long on the pacing clock, paused passes aside.
enum : uint32_t { TAPE_PASS_MS = 50, TAPE_PACE_ROUNDING_MS = 1 };

// An event of a pass: one the devices handed on, or (type TAPE_PAD_STATE, slot in
// event.slot) what a controller held when the focus came back.
enum : uint8_t { TAPE_PAD_STATE = 15 };
struct TapeEvent {
  InEvent event;
  PadRaw pad;
};

struct TapePass {
  bool away = false;
  std::vector<uint32_t> readings;
  std::vector<TapeEvent> events;
};

// Appends one pass to the tape's encoding; `lastReading` is the clock reading before the
// pass (the start tick for the first) and becomes the pass's last one.
void Tape_appendPass(Tape* tape, const TapePass& pass, uint32_t* lastReading);

// Reads a tape's passes in turn.
struct TapeReader {
  const Tape* tape = nullptr;
  size_t at = 0;
  uint32_t pass = 0;
  uint32_t lastReading = 0;
};
void Tape_startReading(TapeReader* reader, const Tape* tape);
// The next pass; false (with the reason in `why`) when the encoding is damaged or ends.
bool Tape_readPass(TapeReader* reader, TapePass* pass, char* why, size_t whySize);
// Every pass decodes, and the encoding holds exactly passCount passes.
bool Tape_check(const Tape& tape, char* why, size_t whySize);

// The recorded clock keeps the game's pace. A paused pass reads the game clock never, every
// other playing pass at least once; the k-th pass with readings (k = 0, 1, ...) began at least
// 50 ms x k after the game's start on the pacing clock, and the game clock runs with it (a
// pause holds it). So every reading of that pass is at least the start tick + 50 ms x k, less
// 1 ms of rounding; and no reading is earlier than the one before it (the start tick before
// the first). False, with the pass it fails from in `why` ("its clock runs faster than the
// game's pace from pass N", "its clock goes back in pass N"), otherwise. `leastSlack`, when
// given, receives the smallest lead of a reading over its bound (ms; 0 for a game paced
// exactly; -1 allowed), a measure of how close real play comes to it.
bool Tape_checkPacing(const Tape& tape, char* why, size_t whySize, int64_t* leastSlack = nullptr);

// After pass `passIndex` (0 for the first) a state was recorded: true, with it in `expected`
// (the low 32 bits of World_hash() that the pass left when it was recorded).
bool Tape_checkpointDue(uint32_t passIndex, const Tape& tape, uint32_t* expected);


// ---- the recorder: taps a game's input and clock while it runs

struct GameClock;
struct World;
struct Recorder {
  Tape* tape = nullptr;  // the game being recorded (owned), null when none is
  TapePass current;      // what the running pass saw so far
  uint32_t lastRecorded = 0;
  bool overflowed = false;
  InputMemory* input = nullptr;
  GameClock* clock = nullptr;
};

// The game starts from `start`: every event the input is handed and every reading of the
// clock from now on is recorded, pass by pass.
void Recorder_start(Recorder* r, const TapeStart& start, InputMemory* input, GameClock* clock);
bool Recorder_on(const Recorder* r);
// Whether the player was away in this pass (the window without the keyboard, or minimised):
// recorded, and returned.
bool Recorder_away(Recorder* r, bool live);
// A pass ended: what it saw becomes the tape's next pass.
void Recorder_passDone(Recorder* r, const World& world);
// Stops recording. Returns the tape of the game (the caller owns it) with its time and end
// state filled in, or null when nothing was recording or the tape grew beyond its bound.
Tape* Recorder_finish(Recorder* r, int32_t hundredths, const World& world);
void Recorder_drop(Recorder* r);

// ---- the player: a pass of a tape given to a game's input and clock

// The pass's events go to the input and its readings become the clock's, one each time the
// game reads it.
void Player_beginPass(const TapePass& pass, InputMemory* input, GameClock* clock);
// After the pass: true when the game read the clock exactly as often as the recording did.
bool Player_passMatched(const GameClock* clock);
void Player_stop(GameClock* clock);
