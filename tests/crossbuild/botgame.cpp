// botgame.cpp -- the same bot game and the same verification in every build: Linux, Windows
// (under wine) and the browser's WebAssembly (under node). crosscheck.sh records a game with
// each build and verifies each file with every build.
//
//   walzenritt_botgame record OUT [IDLE [PAUSE_AT PASSES]]
//       the bot plays a whole game headless through the devices' seam, on a clock of its own
//       (after IDLE passes doing nothing; P at pass PAUSE_AT of play for PASSES passes), names
//       it BOT and quits; the game's replay of it, as the game wrote it beside its best times
//       in the current folder, is copied to OUT. Prints the replay's time and end state.
//   walzenritt_botgame verify FILE
//       walzenritt --verify FILE: the game played again; "verified" and exit code 0 when it
//       reaches the recorded time and end state. Prints the recorded end state besides.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/replays.h"
#include "input/input.h"
#include "replay/replay.h"
#include "replays/replay_file.h"

static bool readFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  bytes->clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
  std::fclose(f);
  return true;
}

// "time T s, end state H, N passes" of a replay file; false when it does not read.
static bool describe(const std::string& path) {
  std::vector<uint8_t> bytes;
  Tape tape;
  ReplayHeader header;
  char why[300];
  if (!readFile(path, &bytes) ||
      !ReplayFile_decode(bytes.data(), bytes.size(), &tape, &header, why, sizeof why)) {
    std::printf("%s: does not read\n", path.c_str());
    return false;
  }
  std::printf("recorded:      %d.%02d s, end state %016" PRIx64 ", %u passes, format %u\n",
              tape.hundredths / 100, tape.hundredths % 100, tape.endState, tape.passCount,
              (unsigned)header.format);
  return true;
}

static int record(const char* out, int idle, int pauseAt, int pausePasses) {
  if (!replay::start()) {
    std::fprintf(stderr, "the game did not start\n");
    return 1;
  }
  replay::Plan plan;
  plan.after = {DIK_ESCAPE};
  plan.idlePasses = idle;
  plan.pauseAt = pauseAt;
  plan.pausePasses = pausePasses;
  replay::playThroughDevices(plan);
  replay::stop();
  std::error_code error;
  std::string found;
  for (const auto& entry : std::filesystem::directory_iterator("toptimelist.replays", error))
    if (entry.path().extension() == ".wzr") found = entry.path().string();
  if (found.empty()) {
    std::fprintf(stderr, "the bot's game left no replay\n");
    return 1;
  }
  std::filesystem::copy_file(found, out, std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    std::fprintf(stderr, "%s not written: %s\n", out, error.message().c_str());
    return 1;
  }
  return describe(out) ? 0 : 1;
}

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "record")
    return record(argv[2], argc > 3 ? std::atoi(argv[3]) : 0, argc > 4 ? std::atoi(argv[4]) : -1,
                  argc > 5 ? std::atoi(argv[5]) : 0);
  if (mode == "verify") {
    describe(argv[2]);
    std::fflush(stdout);
    return Replays_verifyFile(argv[2]);
  }
  std::fprintf(stderr, "usage: walzenritt_botgame record OUT [IDLE [PAUSE_AT PASSES]] | verify FILE\n");
  return 2;
}
