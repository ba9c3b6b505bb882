// replay_main.cpp -- records a whole game played by the bot, or checks a recording
//
//   walzenritt_replay record DIR   plays the bot, writes DIR/game.rec and DIR/game.summary
//   walzenritt_replay check DIR    plays DIR/game.rec and compares the end with DIR/game.summary
//   walzenritt_replay shots DIR OUT plays DIR/game.rec and saves pictures of the screens to OUT
//   walzenritt_replay replayfile DIR OUT [IDLE [PAUSE_AT PASSES]]
//                                   the bot plays a game through the devices' seam (after IDLE
//                                   passes doing nothing; P pressed at pass PAUSE_AT of play for
//                                   PASSES passes), names it BOT and quits; its best-times file
//                                   and replays go to OUT, the paused picture to OUT/paused.bmp
//   walzenritt_replay mix DIR OUT   plays DIR/game.rec through the real mixer offline and writes
//                                   its levels (sound_levels.txt, .bmp) and the mix (mix.wav) to
//                                   OUT; fails on a clipped sample or a peak above -1 dBFS
//   walzenritt_replay pausemix DIR  plays DIR/game.rec with a pause through the mixer and
//                                   compares the steps at the pause with those of play
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game.h"
#include "besttimes/toptimelist.h"
#include "game/world.h"
#include "gfx/display.h"
#include "input/input.h"
#include "mixdown.h"
#include "replay.h"

// Pictures of the recorded game for the documentation: the title, a battle with an
// explosion and a flattened car, the best times while a name is typed.
static int takeShots(const std::vector<replay::PassInput>& passes, const std::string& out) {
  int rc = Surface_saveBmp(primarySurface, (out + "/title.bmp").c_str()) == 0 ? 0 : 1;
  bool battle = false, names = false;
  for (const replay::PassInput& in : passes) {
    if (quitRequested) break;
    replay::step(in);
    bool flat = false;
    for (const Vehicle& car : liveWorld.cars) flat = flat || car.state == Flattened;
    if (!battle && gameState == Playing && flat && liveWorld.explosion.direction >= 3 &&
        liveWorld.explosion.direction <= 6) {
      battle = true;
      rc |= Surface_saveBmp(primarySurface, (out + "/battle.bmp").c_str()) == 0 ? 0 : 1;
    }
    if (!names && gameState == BestTimes && entryCursor == 2) {
      names = true;
      rc |= Surface_saveBmp(primarySurface, (out + "/besttimes.bmp").c_str()) == 0 ? 0 : 1;
    }
  }
  if (!battle || !names) std::fprintf(stderr, "the recording has no battle or no name entry to show\n");
  return rc || !battle || !names;
}

static bool writeFile(const std::string& path, const std::string& text);

// The recorded game with a pause a third of the way in (P, two seconds away, P again)
// through the mixer. The largest step between two neighbouring samples within 20 ms of
// the pause's start and end, against the largest of the play more than 100 ms from
// either. Fails when a pause's step is the larger: a click.
static int pauseMix(std::vector<replay::PassInput> passes) {
  replay::PassInput p, away;
  p.keys = {DIK_P};
  const size_t at = passes.size() / 3;
  passes.insert(passes.begin() + (long)at, p);
  passes.insert(passes.begin() + (long)at + 1, 40, away);
  passes.insert(passes.begin() + (long)at + 41, p);
  replay::Mixdown m;
  replay::mixGame(passes, replay::Part::All, &m);
  const size_t n = m.pcm.size() / 2;
  // The pause: the longest run of silent frames.
  size_t runStart = 0, bestStart = 0, bestLength = 0;
  for (size_t i = 0; i <= n; i++) {
    const bool silent = i < n && m.pcm[2 * i] == 0 && m.pcm[2 * i + 1] == 0;
    if (!silent) {
      if (i - runStart > bestLength) bestLength = i - runStart, bestStart = runStart;
      runStart = i + 1;
    }
  }
  if (bestLength < (size_t)m.rate) {
    std::fprintf(stderr, "no pause found in the mix\n");
    return 1;
  }
  const size_t edges[2] = {bestStart, bestStart + bestLength};
  const size_t near = (size_t)m.rate / 50, far = (size_t)m.rate / 10;
  int play = 0, pause[2] = {0, 0};
  for (size_t i = 1; i < n; i++) {
    const int step = std::max(std::abs(m.pcm[2 * i] - m.pcm[2 * i - 2]),
                              std::abs(m.pcm[2 * i + 1] - m.pcm[2 * i - 1]));
    bool nearAny = false, farAll = true;
    for (int e = 0; e < 2; e++) {
      const size_t d = i > edges[e] ? i - edges[e] : edges[e] - i;
      if (d <= near) pause[e] = std::max(pause[e], step), nearAny = true;
      if (d <= far) farAll = false;
    }
    if (!nearAny && farAll) play = std::max(play, step);
  }
  std::printf("largest step between two samples: play %d, at the pause %d, at going on %d "
              "(pause at %.2f s for %.2f s)\n",
              play, pause[0], pause[1], (double)edges[0] / m.rate, (double)bestLength / m.rate);
  return pause[0] > play || pause[1] > play;
}

// The whole game three times through the mixer: everything, the music alone, the shots
// and explosions alone.
static int mixLevels(const std::vector<replay::PassInput>& passes, const std::string& out) {
  replay::Mixdown all, music, shots;
  if (!replay::mixGame(passes, replay::Part::All, &all) ||
      !replay::mixGame(passes, replay::Part::Music, &music) ||
      !replay::mixGame(passes, replay::Part::ShotsAndExplosions, &shots)) {
    std::fprintf(stderr, "the recorded game did not play to its end\n");
    return 1;
  }
  const replay::Levels levels = replay::measure(all, music, shots);
  const std::string text = replay::report(levels, all);
  std::printf("%s", text.c_str());
  int rc = 0;
  if (!writeFile(out + "/sound_levels.txt", text) || !replay::writeWave(all, out + "/mix.wav") ||
      !replay::plotLevels(all, music, shots, out + "/sound_levels.bmp")) {
    std::fprintf(stderr, "cannot write to %s\n", out.c_str());
    rc = 1;
  }
  if (levels.clipped > 0 || levels.peakDb > -1.0) {
    std::printf("the mix clips or peaks above -1 dBFS\n");
    rc = 1;
  }
  return rc;
}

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

// The picture in the middle of the recorded pause, for the end-to-end test to compare.
static std::string pausedShot;
static int pausedShotAt = -1;
static void shootPaused(int playPass) {
  if (playPass == pausedShotAt && !pausedShot.empty()) Surface_saveBmp(primarySurface, pausedShot.c_str());
}

// A bot game through the devices in the work folder, then its table and replays into `out`.
static int recordReplay(const std::string& out, int idlePasses, int pauseAt, int pausePasses) {
  if (!replay::start()) return 1;
  replay::Plan plan;
  plan.after = {DIK_ESCAPE};
  plan.idlePasses = idlePasses;
  plan.pauseAt = pauseAt;
  plan.pausePasses = pausePasses;
  pausedShot = out + "/paused.bmp";
  pausedShotAt = pauseAt >= 0 ? pauseAt + pausePasses / 2 : -1;
  plan.each = shootPaused;
  replay::playThroughDevices(plan);
  replay::stop();
  std::printf("%s", replay::summary().c_str());
  std::error_code error;
  std::filesystem::copy("toptimelist.ttt", out + "/toptimelist.ttt",
                        std::filesystem::copy_options::overwrite_existing, error);
  std::filesystem::copy("toptimelist.replays", out + "/toptimelist.replays",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                        error);
  return error ? 1 : 0;
}

int main(int argc, char** argv) {
  if (argc < 3 || argc > 7) {
    std::fprintf(stderr, "usage: %s record|check DIR | shots DIR OUT\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  char full[PATH_MAX];
  if (!realpath(argv[2], full)) {
    std::fprintf(stderr, "no folder %s\n", argv[2]);
    return 2;
  }
  const std::string dir = full;
  std::string shotsDir;
  if (argc >= 4) {
    if (!realpath(argv[3], full)) return 2;
    shotsDir = full;
  }
  // The game runs in a fresh folder: no best-times file of an earlier run meets it.
  char tmpl[] = "/tmp/walzenritt-replay-XXXXXX";
  const char* work = mkdtemp(tmpl);
  if (!work || chdir(work) != 0) return 2;
  if (mode == "replayfile" && !shotsDir.empty()) {
    const int idle = argc > 4 ? std::atoi(argv[4]) : 0;
    const int pauseAt = argc > 5 ? std::atoi(argv[5]) : -1;
    const int pausePasses = argc > 6 ? std::atoi(argv[6]) : 0;
    const int rc = recordReplay(shotsDir, idle, pauseAt, pausePasses);
    std::remove("toptimelist.ttt");
    std::error_code error;
    std::filesystem::remove_all("toptimelist.replays", error);
    if (chdir("/") == 0) rmdir(work);
    return rc;
  }
  if (mode == "pausemix") {
    std::string rec;
    std::vector<replay::PassInput> passes;
    int rc = 1;
    if (readFile(dir + "/game.rec", &rec) && replay::parse(rec, &passes)) rc = pauseMix(passes);
    std::remove("toptimelist.ttt");
    if (chdir("/") == 0) rmdir(work);
    return rc;
  }
  if (mode == "mix" && !shotsDir.empty()) {
    std::string rec;
    std::vector<replay::PassInput> passes;
    int rc = 1;
    if (readFile(dir + "/game.rec", &rec) && replay::parse(rec, &passes)) rc = mixLevels(passes, shotsDir);
    std::remove("toptimelist.ttt");
    if (chdir("/") == 0) rmdir(work);
    return rc;
  }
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
  } else if (mode == "shots" && !shotsDir.empty()) {
    std::string rec;
    std::vector<replay::PassInput> passes;
    if (!readFile(dir + "/game.rec", &rec) || !replay::parse(rec, &passes)) rc = 1;
    else rc = takeShots(passes, shotsDir);
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    rc = 2;
  }
  replay::stop();
  std::remove("toptimelist.ttt");
  std::error_code error;
  std::filesystem::remove_all("toptimelist.replays", error);
  if (chdir("/") == 0) rmdir(work);
  return rc;
}
