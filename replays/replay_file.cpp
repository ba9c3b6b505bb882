// replay_file.cpp -- the replay file: header, the game's start, the tape, a check at the end
#include "replays/replay_file.h"

#include <cstdio>
#include <cstring>

#include "game/rules.h"

// Every file starts with these eight bytes. Decode refuses a buffer that doesn't before it reads
// anything else.
static const uint8_t kMagic[8] = {'W', 'Z', 'R', 'E', 'P', 'L', 'A', 'Y'};
// The check is keyed with this text: a file changed by hand does not check unless its
// check is made again on purpose. What proves a time is replaying it (--verify).
static const char kCheckKey[] = "Walzenritt replay, recorded by the game";

#ifndef WALZENRITT_VERSION
#define WALZENRITT_VERSION "unknown"
#endif

// The identity is written with a one-byte length. Decode accepts at most REPLAY_IDENTITY_MAX
// printable ASCII bytes, so a version string that keeps the total within that reads back.
const char* Replay_identity() { return "walzenritt " WALZENRITT_VERSION; }

// FNV's 64-bit offset basis, and the one formats 1 and 2 were written with (a digit short).
static const uint64_t kFnvBasis = 14695981039346656037ull, kFormat2Basis = 1469598103934665603ull;

// The key text is hashed first and the file's bytes after it. Decode passes the file's own format,
// so each file is checked from the basis it was written with.
uint64_t ReplayFile_check(uint16_t format, const uint8_t* bytes, size_t size) {
  uint64_t h = format >= 3 ? kFnvBasis : kFormat2Basis;
  for (const char* k = kCheckKey; *k; ++k) h = (h ^ (uint8_t)*k) * 1099511628211ull;
  // An empty byte range yields the hash of the key text alone.
  for (size_t i = 0; i < size; i++) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

// ---- writing, little-endian

static void put(std::vector<uint8_t>* out, uint64_t v, int bytes) {
  // Lowest byte first: put(out, 0x0302, 2) appends 0x02 then 0x03. Bits above `bytes` bytes are
  // dropped.
  for (int i = 0; i < bytes; i++) out->push_back((uint8_t)(v >> (8 * i)));
}

static void putBytes(std::vector<uint8_t>* out, const void* p, size_t n) {
  const uint8_t* b = (const uint8_t*)p;
  out->insert(out->end(), b, b + n);
}

void ReplayFile_encode(const Tape& tape, const ReplayHeader& header, std::vector<uint8_t>* out) {
  ReplayFile_encodeAs(REPLAY_FORMAT_VERSION, tape, header, out);
}

void ReplayFile_encodeAs(uint16_t format, const Tape& tape, const ReplayHeader& header,
                         std::vector<uint8_t>* out) {
  // Format 1 has no bindings, so any lower number is written as format 2.
  if (format < 2) format = 2;  // format 1 is read, never written
  out->clear();
  putBytes(out, kMagic, sizeof kMagic);
  put(out, format, 2);
  put(out, header.rules, 2);
  // The identity is stored as a length byte, then that many bytes with no terminator.
  const size_t idLength = strnlen(header.identity, REPLAY_IDENTITY_MAX);
  put(out, idLength, 1);
  putBytes(out, header.identity, idLength);
  // The name field is always REPLAY_NAME bytes, padding after its zero included, so the offsets
  // that follow are fixed.
  putBytes(out, header.name, REPLAY_NAME);
  put(out, (uint32_t)tape.hundredths, 4);
  put(out, (uint64_t)header.recordedAt, 8);
  put(out, tape.endState, 8);
  const TapeStart& s = tape.start;
  put(out, s.startTick, 4);
  put(out, s.lastSteerTick, 4);
  put(out, s.lastShotTick, 4);
  // Signed values go out as their 32-bit two's-complement pattern. Decode casts them back to
  // int32_t.
  put(out, (uint32_t)s.explosionX, 4);
  put(out, (uint32_t)s.explosionY, 4);
  put(out, (uint32_t)s.explosionFrame, 4);
  put(out, s.explosionTicks, 4);
  put(out, s.frameRateOn, 1);
  const InputStart& in = s.input;
  putBytes(out, in.keysHeld, sizeof in.keysHeld);
  putBytes(out, in.keysDown, sizeof in.keysDown);
  put(out, in.buttonsHeld, 1);
  put(out, in.buttonsDown, 1);
  put(out, in.padDown, 4);
  put(out, (uint32_t)in.motionX, 4);
  put(out, (uint32_t)in.motionY, 4);
  put(out, (uint32_t)in.mouseX, 4);
  put(out, (uint32_t)in.mouseY, 4);
  put(out, in.returnSwallowed ? 1 : 0, 1);
  put(out, in.focused ? 1 : 0, 1);
  // One bit per connected pad slot. Only connected pads' buttons and axes follow, so decode reads
  // this mask to know how many bytes to take.
  uint8_t connected = 0;
  for (int i = 0; i < PAD_SLOTS; i++)
    if (in.pads[i].connected) connected |= (uint8_t)(1u << i);
  put(out, connected, 1);
  for (const PadRaw& p : in.pads) {
    if (!p.connected) continue;
    put(out, p.buttons, 4);
    for (int16_t a : p.axes) put(out, (uint16_t)a, 2);
  }
  // The action count lets decode detect a table of another size and refuse the file.
  put(out, ACT_BOUND, 1);
  for (int a = 0; a < ACT_BOUND; a++) {
    for (uint16_t k : s.bindings.keys[a]) put(out, k, 2);
    // An action with no pad button is stored as 0xFF and read back as -1.
    put(out, s.bindings.pads[a] < 0 ? 0xFF : (uint8_t)s.bindings.pads[a], 1);
  }
  put(out, tape.passCount, 4);
  // This is the tape's length in bytes; passCount above counts passes.
  put(out, tape.passes.size(), 4);
  putBytes(out, tape.passes.data(), tape.passes.size());
  // Format 2 carries no states, so the tape's checkpoints are left out.
  if (format >= 3) {
    put(out, tape.checkpoints.size(), 4);
    for (uint32_t state : tape.checkpoints) put(out, state, 4);
  }
  // The check covers every byte before it, magic included, and is itself the file's last 8 bytes.
  put(out, ReplayFile_check(format, out->data(), out->size()), 8);
}

// ---- reading

struct Reader {
  const uint8_t* bytes;
  size_t size, at;
  bool short_;
};

static uint64_t get(Reader* r, int bytes) {
  // `at` never exceeds `size`, so the subtraction cannot wrap. A short read moves to the end, so
  // every later read is short too, and yields 0.
  if (r->size - r->at < (size_t)bytes) {
    r->short_ = true;
    r->at = r->size;
    return 0;
  }
  uint64_t v = 0;
  for (int i = 0; i < bytes; i++) v |= (uint64_t)r->bytes[r->at++] << (8 * i);
  return v;
}

static void getBytes(Reader* r, void* p, size_t n) {
  // The destination is zero-filled, so fields read past the end stay defined until the short read
  // is reported.
  if (r->size - r->at < n) {
    r->short_ = true;
    r->at = r->size;
    std::memset(p, 0, n);
    return;
  }
  std::memcpy(p, r->bytes + r->at, n);
  r->at += n;
}

bool ReplayFile_decode(const uint8_t* bytes, size_t size, Tape* tape, ReplayHeader* header,
                       char* why, size_t whySize) {
  *tape = Tape{};
  *header = ReplayHeader{};
  auto fail = [&](const char* text) {
    std::snprintf(why, whySize, "%s", text);
    return false;
  };
  // The size cap is checked here, before any field is read.
  if (size < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0 || size > REPLAY_FILE_MAX)
    return fail("is not a Walzenritt replay");
  Reader r{bytes, size, sizeof kMagic, false};
  const uint64_t format = get(&r, 2);
  // Later short reads are not checked one by one. Their fields read as zeros until the length
  // check or the final check reports "is cut short".
  if (r.short_) return fail("is cut short");
  if (format < 1 || format > REPLAY_FORMAT_VERSION) {
    std::snprintf(why, whySize, "is a replay of another format (%u) than this version reads (1 to %u)",
                  (unsigned)format, (unsigned)REPLAY_FORMAT_VERSION);
    return false;
  }
  header->format = (uint16_t)format;
  header->rules = (uint16_t)get(&r, 2);
  const size_t idLength = (size_t)get(&r, 1);
  if (idLength > REPLAY_IDENTITY_MAX) return fail("is damaged (its header is not one of a replay)");
  getBytes(&r, header->identity, idLength);
  // idLength is at most 63 and identity holds 64 chars, so the terminator always fits.
  header->identity[idLength] = '\0';
  for (size_t i = 0; i < idLength; i++)
    if (header->identity[i] < 0x20 || header->identity[i] > 0x7E)
      return fail("is damaged (its header is not one of a replay)");
  getBytes(&r, header->name, REPLAY_NAME);
  tape->hundredths = (int32_t)get(&r, 4);
  header->recordedAt = (int64_t)get(&r, 8);
  tape->endState = get(&r, 8);
  TapeStart& s = tape->start;
  s.startTick = (uint32_t)get(&r, 4);
  s.lastSteerTick = (uint32_t)get(&r, 4);
  s.lastShotTick = (uint32_t)get(&r, 4);
  s.explosionX = (int32_t)get(&r, 4);
  s.explosionY = (int32_t)get(&r, 4);
  s.explosionFrame = (int32_t)get(&r, 4);
  s.explosionTicks = (uint32_t)get(&r, 4);
  s.frameRateOn = (uint8_t)get(&r, 1);
  InputStart& in = s.input;
  getBytes(&r, in.keysHeld, sizeof in.keysHeld);
  getBytes(&r, in.keysDown, sizeof in.keysDown);
  in.buttonsHeld = (uint8_t)get(&r, 1);
  in.buttonsDown = (uint8_t)get(&r, 1);
  in.padDown = (uint32_t)get(&r, 4);
  in.motionX = (int32_t)get(&r, 4);
  in.motionY = (int32_t)get(&r, 4);
  in.mouseX = (int32_t)get(&r, 4);
  in.mouseY = (int32_t)get(&r, 4);
  // Both flags are kept as full bytes so that a value of 2 or more can be refused below instead of
  // being read as false.
  const uint64_t swallowed = get(&r, 1), focused = get(&r, 1);
  in.returnSwallowed = swallowed == 1;
  in.focused = focused == 1;
  const uint8_t connected = (uint8_t)get(&r, 1);
  for (int i = 0; i < PAD_SLOTS; i++) {
    if (!(connected & (1u << i))) continue;
    PadRaw& p = in.pads[i];
    p.connected = true;
    p.buttons = (uint32_t)get(&r, 4);
    for (int16_t& a : p.axes) a = (int16_t)(uint16_t)get(&r, 2);
  }
  // The bindings the game was played with (format 1: the game's own, and the controllers'
  // presses in the bits of then).
  bool bindingsKnown = true;
  s.repeatsPress = format < 3;
  if (format == 1) {
    s.bindings = Input_defaultBindings();
    in.padDown = Input_padBitsOfFirstReplays(in.padDown);
  } else {
    // A different action count still reads ACT_BOUND entries; the mismatch only marks the bindings
    // unknown, which refuses the file.
    bindingsKnown = get(&r, 1) == ACT_BOUND;
    for (int a = 0; a < ACT_BOUND; a++) {
      for (uint16_t& k : s.bindings.keys[a]) {
        k = (uint16_t)get(&r, 2);
        // Key codes of 512 or more, and pad buttons of PADB_COUNT or more other than 0xFF, also
        // mark the bindings unknown.
        if (k >= 512) bindingsKnown = false;
      }
      const uint8_t pad = (uint8_t)get(&r, 1);
      if (pad != 0xFF && pad >= PADB_COUNT) bindingsKnown = false;
      s.bindings.pads[a] = pad == 0xFF ? -1 : (int8_t)pad;
    }
  }
  tape->passCount = (uint32_t)get(&r, 4);
  const uint64_t length = get(&r, 4);
  // The length is compared with the bytes left, so the copy never reaches past the buffer.
  if (r.short_ || length > r.size - r.at) return fail("is cut short");
  tape->passes.assign(bytes + r.at, bytes + r.at + length);
  r.at += (size_t)length;
  if (format >= 3) {
    // The game's state after every 20th pass.
    const uint64_t states = get(&r, 4);
    // Dividing the bytes left by 4 bounds the count without multiplying it. With 10 bytes left, at
    // most 2 states are accepted.
    if (r.short_ || states > (r.size - r.at) / 4) return fail("is cut short");
    tape->checkpoints.resize((size_t)states);
    for (uint32_t& state : tape->checkpoints) state = (uint32_t)get(&r, 4);
  }
  // The check is computed over the bytes up to here, not over itself.
  const size_t checked = r.at;
  const uint64_t check = get(&r, 8);
  if (r.short_) return fail("is cut short");
  // A file with bytes after its check is refused.
  if (r.at != size) return fail("is damaged (it goes on after its end)");
  if (check != ReplayFile_check((uint16_t)format, bytes, checked))
    return fail("is damaged or was changed (its check does not match)");
  // Rules are compared only once the file is whole and matches its check, so a damaged file is
  // reported as damaged.
  if (header->rules != GAME_RULES_VERSION) {
    std::snprintf(why, whySize,
                  "was recorded under other rules of play (rules %u; this game plays rules %u)",
                  (unsigned)header->rules, (unsigned)GAME_RULES_VERSION);
    return false;
  }
  // Values the game never records: a file holding them was not made by it.
  if (tape->hundredths < 0 || tape->hundredths >= 999999 || swallowed > 1 || focused > 1 ||
      s.frameRateOn > 1 || in.buttonsHeld > 3 || in.buttonsDown > 3 || in.mouseX < 0 ||
      in.mouseX > 799 || in.mouseY < 0 || in.mouseY > 599 || s.explosionFrame < 0 ||
      s.explosionFrame > 16 || tape->passCount == 0 || !bindingsKnown ||
      (format >= 3 && tape->checkpoints.size() != tape->passCount / TAPE_CHECKPOINT_PASSES))
    return fail("is damaged (it holds values no game records)");
  // Tape_check's reason goes inside `why` through snprintf, which cuts it to whySize.
  char tapeWhy[160];
  // The tape's own structure is checked before its pacing.
  if (!Tape_check(*tape, tapeWhy, sizeof tapeWhy)) {
    std::snprintf(why, whySize, "is damaged (%s)", tapeWhy);
    return false;
  }
  // A time is only what the game's pace allows: a clock sped up or turned back is refused.
  if (!Tape_checkPacing(*tape, tapeWhy, sizeof tapeWhy)) {
    std::snprintf(why, whySize, "is refused: %s", tapeWhy);
    return false;
  }
  // Reached only when every check has passed; tape and header are then fully filled.
  return true;
}
