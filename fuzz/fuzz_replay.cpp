// fuzz_replay.cpp -- arbitrary bytes as a replay file: the parser must refuse all but whole,
// unchanged replays; what it takes must read back pass by pass and write the same bytes again.
//
// Most inputs fail the check at the end of the file: with FUZZ_REPLAY_FIX_CHECK (the default)
// the last eight bytes are made the right check first, so that the header, the game's start
// and the tape are what the fuzzer explores.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "replays/replay_file.h"
#include "replays/tape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() >= 16 && (bytes[0] & 1)) {
    // Half the inputs carry the right check, so that everything before it is explored.
    const uint64_t check = ReplayFile_check(3, bytes.data(), bytes.size() - 8);
    for (int i = 0; i < 8; i++) bytes[bytes.size() - 8 + i] = (uint8_t)(check >> (8 * i));
    // And the magic, so that the check is reached at all.
    std::memcpy(bytes.data(), "WZREPLAY", 8);
    const uint64_t again = ReplayFile_check(bytes.data(), bytes.size() - 8);
    for (int i = 0; i < 8; i++) bytes[bytes.size() - 8 + i] = (uint8_t)(again >> (8 * i));
  }
  Tape tape;
  ReplayHeader header;
  char why[256];
  if (!ReplayFile_decode(bytes.data(), bytes.size(), &tape, &header, why, sizeof why)) {
    if (!why[0]) std::abort();  // a refusal always says why
    return 0;
  }
  // Taken: every pass reads, the clock keeps the pace, a state is due only where the file
  // holds one, and writing it again in its format gives the same bytes (format 1 is read,
  // never written).
  TapeReader reader;
  Tape_startReading(&reader, &tape);
  TapePass pass;
  for (uint32_t i = 0; i < tape.passCount; i++)
    if (!Tape_readPass(&reader, &pass, why, sizeof why)) std::abort();
  if (!Tape_checkPacing(tape, why, sizeof why)) std::abort();
  size_t due = 0;
  for (uint32_t i = 0; i < tape.passCount; i++) {
    uint32_t expected;
    if (Tape_checkpointDue(i, tape, &expected)) {
      if (expected != tape.checkpoints[due]) std::abort();
      due++;
    }
  }
  if (due != tape.checkpoints.size()) std::abort();
  if (header.format < 2) return 0;
  std::vector<uint8_t> again;
  ReplayFile_encodeAs(header.format, tape, header, &again);
  if (again != bytes) {
    std::fprintf(stderr, "a replay taken does not write back the same\n");
    std::abort();
  }
  return 0;
}
