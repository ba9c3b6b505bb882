// replay_file.h -- a game's replay as a file of its own (docs/replay-format.md)
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "replays/tape.h"

// Format 2 added the bindings (files of format 1 were all played with the game's own); format 3
// the game's state every 20 passes and a check with FNV's own offset basis. All three are read;
// files are written in format 3.
enum { REPLAY_FORMAT_VERSION = 3, REPLAY_NAME = 20, REPLAY_IDENTITY_MAX = 63 };
// Larger files are no replays of this game (a tape is at most 16 MB).
enum : size_t { REPLAY_FILE_MAX = 20u << 20 };

// What a replay file tells besides the tape.
struct ReplayHeader {
  char identity[REPLAY_IDENTITY_MAX + 1];  // the build that recorded it, e.g. "walzenritt 1.1.0"
  uint16_t rules;                          // GAME_RULES_VERSION of that build
  char name[REPLAY_NAME];                  // the row's name, as the best-times file holds it
  int64_t recordedAt;                      // when the game ended, seconds since 1970 (UTC)
  uint16_t format;                         // the layout the file was read in (1, 2 or 3)
};

// The identity of this build, as a replay records it.
const char* Replay_identity();

// The file's bytes for a finished game's tape, in format 3 (header.format is not looked at).
void ReplayFile_encode(const Tape& tape, const ReplayHeader& header, std::vector<uint8_t>* out);
// The same in format 2 or 3: the layout older builds wrote, for tests of such files (format 2
// holds no states; the tape's checkpoints are left out).
void ReplayFile_encodeAs(uint16_t format, const Tape& tape, const ReplayHeader& header,
                         std::vector<uint8_t>* out);
// Reads a replay file. False, with one clear reason in `why` ("is not a Walzenritt replay",
// "is cut short", "is damaged or was changed", "was recorded under other rules of play", "is
// refused: its clock runs faster than the game's pace from pass N", ...), when the bytes are no
// whole, unchanged replay of a finished game this build can play at the game's pace.
bool ReplayFile_decode(const uint8_t* bytes, size_t size, Tape* tape, ReplayHeader* header,
                       char* why, size_t whySize);
// The check a file of `format` ends with, over its bytes before it (a test forges files with
// it): 64-bit FNV-1a over a key text and the bytes; format 3 starts from FNV's offset basis,
// formats 1 and 2 from the basis they were written with.
uint64_t ReplayFile_check(uint16_t format, const uint8_t* bytes, size_t size);
