// verify.cpp -- a replay file's bytes read and checked; names made safe to print
#include "replays/verify.h"

#include "replays/play.h"

#include <memory>

#include <cstdio>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

// A value outside the enumeration yields "unknown".
const char* Verify_codeName(VerifyCode code) {
  switch (code) {
    case VERIFY_OK: return "ok";
    case VERIFY_NOT_REPLAY: return "not-replay";
    case VERIFY_DAMAGED: return "damaged";
    case VERIFY_OTHER_RULES: return "other-rules";
    case VERIFY_UNFINISHED: return "unfinished";
    case VERIFY_TOO_FAST: return "too-fast";
    case VERIFY_DIFFERS: return "differs";
    case VERIFY_STOPPED: return "stopped";
  }
  return "unknown";
}

// The reader's one line, sorted by the kind of fault.
static VerifyCode codeOfRefusal(const char* why) {
  // The first phrase found decides, in this order; any reason mentioning the clock, as those of
  // Tape_checkPacing do, counts as too fast, and anything else as damaged.
  if (std::strstr(why, "not a Walzenritt replay")) return VERIFY_NOT_REPLAY;
  if (std::strstr(why, "other rules") || std::strstr(why, "another format")) return VERIFY_OTHER_RULES;
  if (std::strstr(why, "clock")) return VERIFY_TOO_FAST;
  return VERIFY_DAMAGED;
}

bool Verify_decode(const uint8_t* bytes, size_t size, Verdict* verdict, Tape* tape) {
  *verdict = Verdict{};
  // The format is taken from the two little-endian bytes after the 8-byte magic (03 00 → 3) before
  // decoding, so a refused file still reports it.
  if (size >= 10 && std::memcmp(bytes, "WZREPLAY", 8) == 0)
    verdict->format = (uint16_t)(bytes[8] | bytes[9] << 8);
  char why[300] = "";
  if (!ReplayFile_decode(bytes, size, tape, &verdict->header, why, sizeof why)) {
    verdict->code = codeOfRefusal(why);
    // The reader's phrase follows "the file ", giving one line such as "the file is damaged".
    verdict->reason = std::string("the file ") + why;
    return false;
  }
  verdict->recorded = tape->hundredths;
  return true;
}

bool Verify_inspect(const uint8_t* bytes, size_t size, Verdict* verdict) {
  Tape tape;
  return Verify_decode(bytes, size, verdict, &tape);
}

// Decodes, then plays pass by pass until the run stops on its own or every recorded pass is
// played; `stop` is tested before each pass. The run is released on every path after it started.
VerifyCode Verify_bytes(const uint8_t* bytes, size_t size, Verdict* verdict,
                        const volatile int* stop) {
  Tape tape;
  if (!Verify_decode(bytes, size, verdict, &tape)) return verdict->code;
  std::unique_ptr<ReplayRun> run(new ReplayRun);
  ReplayRun_start(run.get(), tape);
  RunStep step = RUN_ON;
  while (step == RUN_ON && run->passesPlayed < tape.passCount) {
    if (stop && *stop) {
      ReplayRun_release(run.get());
      verdict->code = VERIFY_STOPPED;
      verdict->reason = "the verification was stopped";
      return verdict->code;
    }
    step = ReplayRun_pass(run.get(), nullptr, nullptr);
  }
  char why[200] = "";
  const bool played = ReplayRun_playedAsRecorded(run.get(), &verdict->reached, why, sizeof why);
  ReplayRun_release(run.get());
  if (played && verdict->reached == tape.hundredths) {
    verdict->code = VERIFY_OK;
  } else if (played) {
    verdict->code = VERIFY_DIFFERS;
    verdict->reason = "the game reaches another time than the recorded one";
  } else {
    // A refusal about a game still running or not ending without every car counts as unfinished;
    // every other mismatch as differs.
    const bool unfinished = std::strstr(why, "still running") || std::strstr(why, "without every car");
    verdict->code = unfinished ? VERIFY_UNFINISHED : VERIFY_DIFFERS;
    verdict->reason = why;
  }
  return verdict->code;
}

// Example: "BOT\n" with trim gives "BOT\x0A"; a backslash also becomes \x5C, so the output cannot
// be read two ways. hex holds four characters and the terminating zero.
std::string Verify_printable(const char* text, size_t size, bool trim) {
  size_t n = strnlen(text, size);
  if (trim)
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '_')) n--;
  std::string out;
  for (size_t i = 0; i < n; i++) {
    const uint8_t c = (uint8_t)text[i];
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += (char)c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

bool Verify_readFile(const char* path, std::vector<uint8_t>* bytes, std::string* why) {
  bytes->clear();
  const bool standardInput = std::strcmp(path, "-") == 0;
  // Standard input is read but never closed here; only files this call opened are closed.
  std::FILE* f = standardInput ? stdin : std::fopen(path, "rb");
  if (!f) {
    *why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  if (!standardInput) {
    struct stat info;
    if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode)) {
      std::fclose(f);
      *why = "is not a regular file";
      return false;
    }
  }
  uint8_t chunk[65536];
  size_t got;
  bool tooLarge = false;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    // Reading stops as soon as the total would pass REPLAY_FILE_MAX; the bytes already read stay
    // in `bytes`, but the result is false.
    if (bytes->size() + got > REPLAY_FILE_MAX) {
      tooLarge = true;
      break;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  const bool failed = std::ferror(f) != 0;
  if (!standardInput) std::fclose(f);
  if (tooLarge) {
    *why = "is not a Walzenritt replay (far too large)";
    return false;
  }
  if (failed) {
    *why = "cannot be read (a read failed)";
    return false;
  }
  return true;
}
