// ghost_bench.cpp -- the work of a playing frame with and without a ghost, side by side
//
//   walzenritt_ghost_bench DIR [ROUNDS]
//
// Plays DIR/game.rec (the recorded bot game) headless on the dummy video driver, drawing every
// picture as on screen, ROUNDS times (5 unless given) without a ghost and as often with the ghost
// of a bot game in row 1 of the table, in turns. Every pass of play is timed on the steady clock
// from its events to its shown picture, without the wait for the pace (the game's own clock is
// the bot's and moves 50 ms a pass at once). Prints the worst, the 99th percentile and the
// median of each, and the title's pass that starts the game (which reads the ghost's replay).
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/ghost.h"
#include "besttimes/toptimelist.h"
#include "gfx/display.h"
#include "replays/replay_store.h"
#include "replay.h"
#include "settings/settings.h"

using Clock = std::chrono::steady_clock;

struct Figures {
  std::vector<double> passes;  // ms of work per pass of play (wall)
  std::vector<double> cpu;     // ms of processor time of this thread per pass of play
  std::vector<double> starts;  // ms of the title's pass that started the game (wall)
};

static double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
// The processor time this thread has used, ms: what a pass costs whatever else the machine does.
static double cpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static void playOnce(const std::vector<replay::PassInput>& passes, bool ghost, Figures* f) {
  if (!ghost) std::filesystem::rename("toptimelist.replays", "replays.aside");
  TopTimeList_reset();
  if (!replay::start()) std::exit(1);
  LiveGhost_setMode(GHOST_BEST);
  for (const replay::PassInput& in : passes) {
    if (quitRequested) break;
    const int32_t before = gameState;
    const Clock::time_point t0 = Clock::now();
    const double c0 = cpuMs();
    replay::step(in);
    const double took = ms(Clock::now() - t0), used = cpuMs() - c0;
    if (before == Playing) f->passes.push_back(took), f->cpu.push_back(used);
    else if (before == Title && gameState == Playing) f->starts.push_back(took);
  }
  replay::stop();
  if (!ghost) std::filesystem::rename("replays.aside", "toptimelist.replays");
}

static double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, (size_t)(p * (double)(v.size() - 1) + 0.5))];
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [ROUNDS]\n", argv[0]);
    return 2;
  }
  char full[PATH_MAX];
  if (!realpath(argv[1], full)) return 2;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::ifstream file(std::string(full) + "/game.rec");
  std::stringstream text;
  text << file.rdbuf();
  std::vector<replay::PassInput> passes;
  if (!replay::parse(text.str(), &passes)) {
    std::fprintf(stderr, "cannot read %s/game.rec\n", full);
    return 1;
  }
  char tmpl[] = "/tmp/walzenritt-ghostbench-XXXXXX";
  const char* work = mkdtemp(tmpl);
  if (!work || chdir(work) != 0) return 2;
  // Row 1: the bot's game through the devices, its replay beside the table.
  if (!replay::start()) return 1;
  replay::Plan plan;
  plan.after = {DIK_ESCAPE};
  replay::playThroughDevices(plan);
  replay::stop();

  Figures without, with;
  for (int r = 0; r < rounds; r++) {
    playOnce(passes, false, &without);
    playOnce(passes, true, &with);
  }
  std::printf("passes of play timed: %zu without, %zu with a ghost (%d rounds)\n",
              without.passes.size(), with.passes.size(), rounds);
  std::printf("%-34s %12s %12s\n", "ms of work per pass of play", "no ghost", "ghost");
  const struct {
    const char* what;
    double p;
  } rows[] = {{"worst", 1.0}, {"99th percentile", 0.99}, {"median", 0.5}};
  for (const auto& r : rows) {
    std::printf("%-34s %12.3f %12.3f\n", (std::string(r.what) + ", wall").c_str(),
                percentile(without.passes, r.p), percentile(with.passes, r.p));
    std::printf("%-34s %12.3f %12.3f\n", (std::string(r.what) + ", processor").c_str(),
                percentile(without.cpu, r.p), percentile(with.cpu, r.p));
  }
  std::printf("%-34s %12.3f %12.3f\n", "game start, worst, wall", percentile(without.starts, 1.0),
              percentile(with.starts, 1.0));
  // The ghost's own part alone: its pass (Ghost_step) and its picture (Tank_drawGhost on the
  // drawn page), over row 1's game, every round.
  Tape tape;
  ReplayHeader header;
  char why[300];
  if (!ReplayStore_load(0, &tape, &header, why, sizeof why)) {
    std::fprintf(stderr, "no replay in row 1: %s\n", why);
    return 1;
  }
  if (!replay::start()) return 1;
  std::vector<double> step, draw;
  for (int r = 0; r < rounds; r++) {
    Ghost g;
    Ghost_start(&g, tape);
    while (!g.ended) {
      double c0 = cpuMs();
      Ghost_step(&g);
      step.push_back(cpuMs() - c0);
      c0 = cpuMs();
      Tank_drawGhost(*Ghost_world(g), backBuffer);
      draw.push_back(cpuMs() - c0);
    }
    Ghost_release(&g);
  }
  replay::stop();
  std::printf("%-34s %12.3f %12.3f\n", "ghost's pass alone, worst/median", percentile(step, 1.0),
              percentile(step, 0.5));
  std::printf("%-34s %12.3f %12.3f\n", "ghost's picture alone, worst/median", percentile(draw, 1.0),
              percentile(draw, 0.5));
  std::error_code error;
  if (chdir("/") == 0) std::filesystem::remove_all(work, error);
  return 0;
}
