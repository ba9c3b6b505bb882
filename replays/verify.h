// verify.h -- a replay file checked and played again without window, sound or waiting
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "replays/replay_file.h"

// Why a file is refused, by the kind of fault (a board answers each kind otherwise).
enum VerifyCode : int {
  VERIFY_OK = 0,
  VERIFY_NOT_REPLAY,   // not a replay of this game at all
  VERIFY_DAMAGED,      // cut short, changed, values no game records
  VERIFY_OTHER_RULES,  // another format or other rules of play
  VERIFY_UNFINISHED,   // the game does not end with every car out of action
  VERIFY_TOO_FAST,     // its clock runs ahead of the game's pace
  VERIFY_DIFFERS,      // played again, the game goes otherwise than recorded
  VERIFY_STOPPED,      // the verification was asked to stop
};
// "ok", "not-replay", "damaged", "other-rules", "unfinished", "too-fast", "differs", "stopped".
const char* Verify_codeName(VerifyCode code);

struct Verdict {
  VerifyCode code = VERIFY_OK;
  std::string reason;      // one line saying why not; empty when verified
  ReplayHeader header{};   // what the file tells of itself (the sender's word)
  uint16_t format = 0;     // the file's format number, 0 when unknown
  int32_t recorded = -1;   // the file's time, hundredths of a second
  int32_t reached = -1;    // the time the game reached when played again, -1 for none
};

// Reads and checks the file's bytes without playing the game: true when it is a whole,
// unchanged replay this build can play.
bool Verify_inspect(const uint8_t* bytes, size_t size, Verdict* verdict);
// The same, keeping the tape to play.
bool Verify_decode(const uint8_t* bytes, size_t size, Verdict* verdict, Tape* tape);
// Reads the file and plays its game again: VERIFY_OK when it reaches the recorded time and
// end state. `stop`, when given and set (a signal), ends a long verification early.
VerifyCode Verify_bytes(const uint8_t* bytes, size_t size, Verdict* verdict,
                        const volatile int* stop = nullptr);

// A replay file's bytes ("-": standard input); false with the reason (a phrase that follows
// the file's name) when it cannot be read, is no regular file or is far too large.
bool Verify_readFile(const char* path, std::vector<uint8_t>* bytes, std::string* why);

// A name or text for a terminal or a log: the bytes up to the first zero (at most `size`),
// printable ASCII as it is, backslash and every other byte as \xNN. `trim`: without the
// trailing spaces and underscores the closed name entry leaves.
std::string Verify_printable(const char* text, size_t size, bool trim);
