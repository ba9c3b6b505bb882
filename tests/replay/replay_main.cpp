// replay_main.cpp -- records a whole game played by the bot, or checks a recording
//
//   walzenritt_replay record DIR   plays the bot, writes DIR/game.rec and DIR/game.summary
//   walzenritt_replay check DIR    plays DIR/game.rec and compares the end with DIR/game.summary
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "replay.h"

static bool readFile(const std::string& path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  *out = s.str();
  return true;
}

static bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return (bool)f;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s record|check DIR\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  char full[PATH_MAX];
  if (!realpath(argv[2], full)) {
    std::fprintf(stderr, "no folder %s\n", argv[2]);
    return 2;
  }
  const std::string dir = full;
  // The game runs in a fresh folder: no best-times file of an earlier run meets it.
  char tmpl[] = "/tmp/walzenritt-replay-XXXXXX";
  const char* work = mkdtemp(tmpl);
  if (!work || chdir(work) != 0) return 2;
  if (!replay::start()) {
    std::fprintf(stderr, "the game did not start\n");
    return 1;
  }
  int rc = 0;
  if (mode == "record") {
    std::vector<replay::PassInput> passes;
    if (!replay::recordGame(&passes, 200000)) {
      std::fprintf(stderr, "the bot did not finish its game\n");
      rc = 1;
    }
    const std::string sum = replay::summary();
    if (!writeFile(dir + "/game.rec", replay::format(passes)) ||
        !writeFile(dir + "/game.summary", sum))
      rc = 1;
    std::printf("recorded %zu passes\n%s", passes.size(), sum.c_str());
  } else if (mode == "check") {
    std::string rec, expected;
    std::vector<replay::PassInput> passes;
    if (!readFile(dir + "/game.rec", &rec) || !readFile(dir + "/game.summary", &expected) ||
        !replay::parse(rec, &passes)) {
      std::fprintf(stderr, "cannot read the recording in %s\n", dir.c_str());
      rc = 1;
    } else {
      const bool ended = replay::playGame(passes);
      const std::string got = replay::summary();
      if (!ended || got != expected) {
        std::printf("the replay differs from the recorded game%s\n--- expected\n%s--- got\n%s",
                    ended ? "" : " (the program did not quit where the recording ends)",
                    expected.c_str(), got.c_str());
        rc = 1;
      } else {
        std::printf("replay of %zu passes matches\n1 passed, 0 failed\n", passes.size());
      }
    }
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    rc = 2;
  }
  replay::stop();
  std::remove("toptimelist.ttt");
  if (chdir("/") == 0) rmdir(work);
  return rc;
}
