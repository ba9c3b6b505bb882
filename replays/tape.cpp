// tape.cpp -- recording a game at the seam of devices and input, and playing it back
#include "replays/tape.h"

#include <cstdint>
#include <cstdio>

#include "game/clock.h"
#include "game/world.h"

// A tape holds at most this many bytes (hours of play); a longer game keeps no replay.
enum : size_t { TAPE_MAX_BYTES = 16u << 20 };
// What one pass may hold: far beyond what a 50 ms pass sees, small enough to be no danger.
enum : uint32_t { PASS_MAX_READINGS = 4096, PASS_MAX_EVENTS = 65536 };
// The head byte of an event: the type in its low four bits (so every type, TAPE_PAD_STATE = 15
// included, must fit in 0-15), the three flags in bits 4-6; bit 7 is never written, and getEvent
// refuses a head that has it.
enum : uint8_t { EVENT_DOWN = 0x10, EVENT_REPEAT = 0x20, EVENT_ALT = 0x40, EVENT_TYPE = 0x0F };

// ---- the encoding: unsigned LEB128 numbers, signed ones zigzagged

static void putNumber(std::vector<uint8_t>* out, uint32_t v) {
  // Seven bits a byte, lowest first, with 0x80 marking that more follow: 300 (0x12C) goes out as
  // 0xAC 0x02, and anything below 128 as one byte.
  while (v >= 0x80) {
    out->push_back((uint8_t)(v | 0x80));
    v >>= 7;
  }
  out->push_back((uint8_t)v);
}

// Zigzag puts small magnitudes of either sign in few bytes: 0 → 0, -1 → 1, 1 → 2, -2 → 3.
static void putSigned(std::vector<uint8_t>* out, int32_t v) {
  putNumber(out, ((uint32_t)v << 1) ^ (uint32_t)(v >> 31));
}

// A read position over encoded bytes; `bad` stays set once any read runs off the end or meets a
// value no recording holds, so callers may test it once after several reads.
struct Cursor {
  const uint8_t* bytes;
  size_t size, at;
  bool bad;
};

// At most five bytes: the fifth, at shift 28, may carry only the top four bits of a 32-bit number
// and no continuation, so (b & 0xF0) catches both. Running out of bytes, or a longer number, marks
// the cursor bad and yields 0.
static uint32_t getNumber(Cursor* c) {
  uint32_t v = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (c->at >= c->size) break;
    const uint8_t b = c->bytes[c->at++];
    if (shift == 28 && (b & 0xF0)) break;  // more than 32 bits
    v |= (uint32_t)(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
  c->bad = true;
  return 0;
}

// Undoes the zigzag: 3 → (1) ^ 0xFFFFFFFF = -2, 2 → 1.
static int32_t getSigned(Cursor* c) {
  const uint32_t v = getNumber(c);
  return (int32_t)((v >> 1) ^ (0u - (v & 1)));
}

static void putEvent(std::vector<uint8_t>* out, const TapeEvent& t) {
  const InEvent& e = t.event;
  out->push_back((uint8_t)((e.type & EVENT_TYPE) | (e.down ? EVENT_DOWN : 0) |
                           (e.repeat ? EVENT_REPEAT : 0) | (e.alt ? EVENT_ALT : 0)));
  switch (e.type) {
    case IN_KEY:
      putNumber(out, (uint32_t)e.code);
      putSigned(out, e.symbol);
      break;
    case IN_MOUSE_MOTION:
      putSigned(out, e.dx);
      putSigned(out, e.dy);
      break;
    case IN_MOUSE_BUTTON: putNumber(out, (uint32_t)e.code); break;
    case IN_PAD_BUTTON:
      putNumber(out, (uint32_t)e.slot);
      putNumber(out, (uint32_t)e.code);
      break;
    case IN_PAD_AXIS:
      putNumber(out, (uint32_t)e.slot);
      putNumber(out, (uint32_t)e.code);
      putSigned(out, e.value);
      break;
    case IN_PAD_GONE: putNumber(out, (uint32_t)e.slot); break;
    case TAPE_PAD_STATE:
      putNumber(out, (uint32_t)e.slot);
      putNumber(out, t.pad.buttons);
      for (int16_t a : t.pad.axes) putSigned(out, a);
      break;
    default: break;  // IN_FOCUS: the flags say all
  }
}

// Clears the event first so the fields its type does not encode read as zero. False at the end of
// the bytes, on a head with bit 7 set, on an unknown type, or when any of its numbers was bad.
static bool getEvent(Cursor* c, TapeEvent* t) {
  *t = TapeEvent{};
  if (c->at >= c->size) return false;
  const uint8_t head = c->bytes[c->at++];
  InEvent& e = t->event;
  e.type = head & EVENT_TYPE;
  e.down = (head & EVENT_DOWN) != 0;
  e.repeat = (head & EVENT_REPEAT) != 0;
  e.alt = (head & EVENT_ALT) != 0;
  if (head & 0x80) return false;
  // Codes and slots stay small: a number past these was never recorded.
  auto small = [c](uint32_t limit) {
    const uint32_t v = getNumber(c);
    if (v >= limit) c->bad = true;
    return (int32_t)v;
  };
  switch (e.type) {
    case IN_KEY:
      e.code = small(512);
      e.symbol = getSigned(c);
      break;
    case IN_MOUSE_MOTION:
      e.dx = getSigned(c);
      e.dy = getSigned(c);
      break;
    case IN_MOUSE_BUTTON: e.code = small(3); break;
    case IN_PAD_BUTTON:
      e.slot = small(PAD_SLOTS);
      e.code = small(PADB_COUNT);
      break;
    case IN_PAD_AXIS:
      e.slot = small(PAD_SLOTS);
      e.code = small(PADA_COUNT);
      e.value = getSigned(c);
      if (e.value < -32768 || e.value > 32767) c->bad = true;
      break;
    case IN_PAD_GONE: e.slot = small(PAD_SLOTS); break;
    case IN_FOCUS: break;
    case TAPE_PAD_STATE:
      e.slot = small(PAD_SLOTS);
      t->pad.connected = true;
      t->pad.buttons = getNumber(c);
      for (int16_t& a : t->pad.axes) {
        const int32_t v = getSigned(c);
        if (v < -32768 || v > 32767) c->bad = true;
        a = (int16_t)v;
      }
      break;
    default: return false;
  }
  return !c->bad;
}

// A pass is written as: the away byte, the reading count n, then for n > 0 the first reading's
// distance from `lastReading`, the number of changes, and for each change a (gap since the
// previous change, step) pair; then the event count and the events. Example: lastReading 1000 and
// readings {1003,1003,1005,1005,1005,1009} give 3, then 2 changes, then (2,2) and (3,4);
// lastReading becomes 1009. Unsigned subtraction keeps the steps small even where the tick counter
// wraps.
void Tape_appendPass(Tape* tape, const TapePass& pass, uint32_t* lastReading) {
  std::vector<uint8_t>& out = tape->passes;
  out.push_back(pass.away ? 1 : 0);
  const uint32_t n = (uint32_t)pass.readings.size();
  putNumber(&out, n);
  if (n > 0) {
    // The first reading against the last one before; then, as most readings of a pass fall
    // in the same millisecond, only the readings that moved on: their place and step.
    putNumber(&out, pass.readings[0] - *lastReading);
    uint32_t moved = 0;
    for (uint32_t i = 1; i < n; i++) moved += pass.readings[i] != pass.readings[i - 1];
    putNumber(&out, moved);
    uint32_t place = 0;
    for (uint32_t i = 1; i < n; i++) {
      if (pass.readings[i] == pass.readings[i - 1]) continue;
      putNumber(&out, i - place);
      putNumber(&out, pass.readings[i] - pass.readings[i - 1]);
      place = i;
    }
    *lastReading = pass.readings[n - 1];
  }
  putNumber(&out, (uint32_t)pass.events.size());
  for (const TapeEvent& e : pass.events) putEvent(&out, e);
  tape->passCount++;
}

void Tape_startReading(TapeReader* reader, const Tape* tape) {
  reader->tape = tape;
  reader->at = 0;
  reader->pass = 0;
  reader->lastReading = tape->start.startTick;
}

// Decodes the pass appendPass wrote, using the reader's last reading as the base. The reader's
// position, pass number and last reading move on only when the whole pass decodes, so a failure
// leaves it where it was.
bool Tape_readPass(TapeReader* reader, TapePass* pass, char* why, size_t whySize) {
  const std::vector<uint8_t>& bytes = reader->tape->passes;
  Cursor c{bytes.data(), bytes.size(), reader->at, false};
  pass->readings.clear();
  pass->events.clear();
  auto fail = [&](const char* what) {
    std::snprintf(why, whySize, "pass %u of the recording %s", (unsigned)reader->pass + 1, what);
    return false;
  };
  if (c.at >= c.size) return fail("is missing");
  const uint8_t flags = bytes[c.at++];
  if (flags > 1) return fail("is damaged");
  pass->away = flags == 1;
  const uint32_t n = getNumber(&c);
  // The count is checked before anything is allocated from it.
  if (c.bad || n > PASS_MAX_READINGS) return fail("is damaged");
  if (n > 0) {
    uint32_t reading = reader->lastReading + getNumber(&c);
    const uint32_t moved = getNumber(&c);
    // n readings can change at most n - 1 times.
    if (c.bad || moved >= n) return fail("is damaged");
    pass->readings.assign(n, 0);
    pass->readings[0] = reading;
    uint32_t place = 0;
    for (uint32_t m = 0; m < moved; m++) {
      const uint32_t gap = getNumber(&c);
      const uint32_t step = getNumber(&c);
      // Each change lies at least one place on (gap ≥ 1) and never past the last reading, and a
      // zero step is refused because the writer records only readings that moved.
      if (c.bad || gap == 0 || gap > n - 1 - place || step == 0) return fail("is damaged");
      // Readings between two changes repeat the value before the change.
      for (uint32_t i = place + 1; i < place + gap; i++) pass->readings[i] = reading;
      place += gap;
      reading += step;
      pass->readings[place] = reading;
    }
    for (uint32_t i = place + 1; i < n; i++) pass->readings[i] = reading;
    reader->lastReading = reading;
  }
  const uint32_t events = getNumber(&c);
  // Every event takes at least its head byte, so a count larger than the bytes left cannot be
  // genuine and is refused before the resize.
  if (c.bad || events > PASS_MAX_EVENTS || events > c.size - c.at) return fail("is damaged");
  pass->events.resize(events);
  for (TapeEvent& e : pass->events)
    if (!getEvent(&c, &e)) return fail("holds an event the game does not know");
  reader->at = c.at;
  reader->pass++;
  return true;
}

// Decodes all passCount passes and then demands the encoding end exactly there, so neither missing
// nor trailing passes pass.
bool Tape_check(const Tape& tape, char* why, size_t whySize) {
  TapeReader reader;
  Tape_startReading(&reader, &tape);
  TapePass pass;
  for (uint32_t i = 0; i < tape.passCount; i++)
    if (!Tape_readPass(&reader, &pass, why, whySize)) return false;
  if (reader.at != tape.passes.size()) {
    std::snprintf(why, whySize, "the recording goes on after its last pass");
    return false;
  }
  return true;
}

// Example: start tick 1000, and the third pass that has readings (paced = 2) has the bound 1100; a
// reading of 1099 (slack -1) is allowed, 1098 fails. Passes without readings do not count toward
// paced.
bool Tape_checkPacing(const Tape& tape, char* why, size_t whySize, int64_t* leastSlack) {
  TapeReader reader;
  Tape_startReading(&reader, &tape);
  TapePass pass;
  uint64_t paced = 0;  // passes with readings before this one
  uint32_t last = tape.start.startTick;
  int64_t least = INT64_MAX;
  for (uint32_t i = 0; i < tape.passCount; i++) {
    if (!Tape_readPass(&reader, &pass, why, whySize)) return false;
    if (pass.readings.empty()) continue;  // paused
    // The readings are unsigned steps on from the start tick: one that comes out smaller than
    // the reading before went round the 32 bits, a step back.
    const int64_t bound = (int64_t)tape.start.startTick + (int64_t)(TAPE_PASS_MS * paced);
    for (const uint32_t r : pass.readings) {
      if (r < last) {
        std::snprintf(why, whySize, "its clock goes back in pass %u", (unsigned)i + 1);
        return false;
      }
      last = r;
      const int64_t slack = (int64_t)r - bound;
      if (slack < -(int64_t)TAPE_PACE_ROUNDING_MS) {
        std::snprintf(why, whySize, "its clock runs faster than the game's pace from pass %u",
                      (unsigned)i + 1);
        return false;
      }
      if (slack < least) least = slack;
    }
    paced++;
  }
  // With no reading at all the least slack reports 0.
  if (leastSlack) *leastSlack = least == INT64_MAX ? 0 : least;
  return true;
}

// Checkpoints follow every 20th pass: passIndex 19 (done 20) maps to checkpoint 0, 39 to 1.
// Indexes past the stored list, as for tapes without checkpoints, give false.
bool Tape_checkpointDue(uint32_t passIndex, const Tape& tape, uint32_t* expected) {
  const uint32_t done = passIndex + 1;
  if (done % TAPE_CHECKPOINT_PASSES != 0) return false;
  const size_t at = done / TAPE_CHECKPOINT_PASSES - 1;
  if (at >= tape.checkpoints.size()) return false;
  *expected = tape.checkpoints[at];
  return true;
}

// ---- the recorder

static void recordEvent(void* context, const InEvent& e) {
  // Only a motion right after another motion merges, so the order against keys and buttons is
  // kept: (3,1) then (-1,2) becomes one (2,3).
  Recorder* r = (Recorder*)context;
  // Motion between two other events only adds up: one event holds it.
  if (e.type == IN_MOUSE_MOTION && !r->current.events.empty() &&
      r->current.events.back().event.type == IN_MOUSE_MOTION) {
    r->current.events.back().event.dx += e.dx;
    r->current.events.back().event.dy += e.dy;
    return;
  }
  TapeEvent t{};
  t.event = e;
  r->current.events.push_back(t);
}

static void recordPad(void* context, int slot, const PadRaw& raw) {
  // Only a connected controller's state is recorded.
  if (!raw.connected) return;  // the focus event lets go of every controller
  TapeEvent t{};
  t.event.type = TAPE_PAD_STATE;
  t.event.slot = slot;
  t.pad = raw;
  ((Recorder*)context)->current.events.push_back(t);
}

// Any earlier recording is dropped first, which also detaches its taps. The input's taps and the
// clock's tap point into this Recorder, so it must stay at its address until stop detaches them.
void Recorder_start(Recorder* r, const TapeStart& start, InputMemory* input, GameClock* clock) {
  Recorder_drop(r);
  r->tape = new Tape;
  r->tape->start = start;
  r->tape->passes.reserve(64 * 1024);
  r->lastRecorded = start.startTick;
  r->overflowed = false;
  r->current = TapePass{};
  r->input = input;
  r->clock = clock;
  input->eventTap = recordEvent;
  input->padTap = recordPad;
  input->tapContext = r;
  clock->tap = &r->current.readings;
}

bool Recorder_on(const Recorder* r) { return r->tape != nullptr; }

// Returns `live` unchanged so the call can wrap the value where it is used.
bool Recorder_away(Recorder* r, bool live) {
  if (r->tape) r->current.away = live;
  return live;
}

// Must run once at the end of every pass: it also empties `current`, which the taps fill during
// the next pass.
void Recorder_passDone(Recorder* r, const World& world) {
  if (!r->tape) return;
  if (!r->overflowed) {
    Tape_appendPass(r->tape, r->current, &r->lastRecorded);
    // After every 20th appended pass, the low 32 bits of the world's hash.
    if (r->tape->passCount % TAPE_CHECKPOINT_PASSES == 0)
      r->tape->checkpoints.push_back((uint32_t)World_hash(world));
  }
  // The bound is checked after appending, so a tape can pass it by one pass; from then on
  // `overflowed` stays set, the bytes are freed and later passes are only cleared, never appended.
  if (r->tape->passes.size() > TAPE_MAX_BYTES) {
    r->overflowed = true;
    r->tape->passes.clear();
    r->tape->passes.shrink_to_fit();
    r->tape->checkpoints.clear();
  }
  r->current.readings.clear();
  r->current.events.clear();
  r->current.away = false;
}

// Detaches the taps whether or not a tape exists; an overflowed tape is deleted here, so callers
// get null for it.
static Tape* stop(Recorder* r) {
  Tape* tape = r->tape;
  r->tape = nullptr;
  if (r->input) {
    r->input->eventTap = nullptr;
    r->input->padTap = nullptr;
    r->input->tapContext = nullptr;
  }
  if (r->clock) r->clock->tap = nullptr;
  r->input = nullptr;
  r->clock = nullptr;
  if (tape && r->overflowed) {
    delete tape;
    return nullptr;
  }
  return tape;
}

Tape* Recorder_finish(Recorder* r, int32_t hundredths, const World& world) {
  Tape* tape = stop(r);
  if (tape) {
    tape->hundredths = hundredths;
    tape->endState = World_hash(world);
    tape->passes.shrink_to_fit();
  }
  return tape;
}

void Recorder_drop(Recorder* r) { delete stop(r); }

// ---- the player

void Player_beginPass(const TapePass& pass, InputMemory* input, GameClock* clock) {
  for (const TapeEvent& t : pass.events) {
    if (t.event.type == TAPE_PAD_STATE) Input_feedPad(input, t.event.slot, t.pad);
    else Input_feed(input, t.event);
  }
  Clock_play(clock, &pass.readings);
}

bool Player_passMatched(const GameClock* clock) { return Clock_playedAll(clock); }

void Player_stop(GameClock* clock) { Clock_play(clock, nullptr); }
