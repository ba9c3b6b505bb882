// fuzz_replay.cpp -- arbitrary bytes as a replay file: the parser must refuse all but whole,
// unchanged replays at the game's pace; what it takes must read back pass by pass and write the
// same bytes again in its format.
//
// Most inputs fail the check at the end of the file: half of them get the magic and the right
// check for the format they name (half of those the format written now) first, so that the
// header, the game's start, the tape and the states are what the fuzzer explores.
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
  if (bytes.size() >= 18 && (bytes[0] & 1)) {
    const bool current = (bytes[0] & 2) != 0;
    std::memcpy(bytes.data(), "WZREPLAY", 8);
    if (current) bytes[8] = REPLAY_FORMAT_VERSION, bytes[9] = 0;
    const uint16_t format = (uint16_t)(bytes[8] | bytes[9] << 8);
    const uint64_t check = ReplayFile_check(format, bytes.data(), bytes.size() - 8);
    for (int i = 0; i < 8; i++) bytes[bytes.size() - 8 + i] = (uint8_t)(check >> (8 * i));
  }
  Tape tape;
  ReplayHeader header;
  char why[256];
  if (!ReplayFile_decode(bytes.data(), bytes.size(), &tape, &header, why, sizeof why)) {
    if (!why[0]) std::abort();  // a refusal always says why
    return 0;
  }
  // Taken: every pass reads, the clock keeps the pace, a state is due exactly where the file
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
    if (!Tape_checkpointDue(i, tape, &expected)) continue;
    if (due >= tape.checkpoints.size() || expected != tape.checkpoints[due]) std::abort();
    due++;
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
