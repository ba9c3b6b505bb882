// board_frames.cpp -- what the world board's requests cost the frames: the real game headless
// on the real clock, first 300 paced playing frames while a run is being sent, then 300
// best-times frames with the world's table shown (W pressed every 2 s) while a run is sent
// too; each frame's length (its pass and the pacing wait, as the loop runs them) and the game
// thread's processor time in it.
//
//   walzenritt_board_frames MODE [FRAMES [REPLAY]]   (REPLAY: the run sent; else 7000 bytes
//                                                    that are no replay)
//     none     no board (no request at all): the frames to compare with
//     hang     a server on 127.0.0.1 that takes the request and never answers
//     slow     one that answers after 30 s
//     500      one that answers 500 at once
//     garbage  one that answers bytes that are no HTTP
//     closed   nothing listens on the port
//     URL      a real board (http://...)
// The run in the outbox is put back whenever it has been tried, so that one is always on its
// way; nothing is deleted anywhere but in a temporary data folder of its own.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/board.h"
#include "app/game.h"
#include "app/live.h"
#include "besttimes/toptimelist.h"
#include "input/input.h"
#include "platform/sys.h"
#include "tests/fake_board_server.h"

namespace fs = std::filesystem;

static void quiet(const char*) {}

static double threadMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static double nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static fs::path outbox;
static std::string board;
static std::string run(7000, 'r');

// A run due now in the outbox, and the outbox listed again.
static void rearm() {
  std::error_code e;
  for (const auto& f : fs::directory_iterator(outbox, e)) fs::remove(f.path(), e);
  std::ofstream(outbox / "1766000000-be0cbe0c~0~0.wzr", std::ios::binary) << run;
  Board_configure(board, true);
}

static void report(const char* what, std::vector<double> lengths, std::vector<double> work, uint32_t paced) {
  std::sort(lengths.begin(), lengths.end());
  std::sort(work.begin(), work.end());
  const size_t n = lengths.size();
  const auto at = [&](double q) { return lengths[std::min(n - 1, (size_t)(q * (n - 1) + 0.5))]; };
  int over = 0;
  for (double l : lengths) over += l > paced + 2.0;
  std::printf("%-10s %4zu frames of %2u ms: median %.2f, 99th percentile %.2f, worst %.2f ms; %d over %u ms\n",
              what, n, paced, at(0.5), at(0.99), lengths.back(), over, paced + 2);
  lengths = work;
  std::printf("%-10s the game thread's processor time a frame: median %.2f, 99th percentile %.2f, worst %.2f ms\n",
              "", at(0.5), at(0.99), lengths.back());
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s none|hang|slow|500|garbage|closed|URL [FRAMES]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const int frames = argc > 2 ? std::atoi(argv[2]) : 300;
  if (argc > 3) {
    std::ifstream in(argv[3], std::ios::binary);
    run.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
  SDL_setenv("SDL_RENDER_DRIVER", "software", 0);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
  char folder[] = "/tmp/walzenritt-board-frames-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("XDG_DATA_HOME", folder, 1);
  outbox = fs::path(folder) / "walzenritt" / "outbox";
  fs::create_directories(outbox);
  if (chdir(folder) != 0) return 1;

  std::unique_ptr<FakeServer> server;
  if (mode == "hang" || mode == "slow" || mode == "500" || mode == "garbage" || mode == "closed") {
    server = std::make_unique<FakeServer>();
    server->holdMs = 30000;
    if (mode == "hang") server->behave(FakeServer::HANG);
    if (mode == "slow") server->behave(FakeServer::SLOW);
    if (mode == "500") server->reply(500, "{\"error\":\"internal\",\"reason\":\"test\"}");
    if (mode == "garbage") server->behave(FakeServer::GARBAGE);
    board = server->url();
    if (mode == "closed") server.reset();  // its port now refuses
  } else if (mode != "none") {
    board = mode;
  }
  Sys_setMessageHook(quiet);
  if (Game_open(nullptr) != 1) {
    std::fprintf(stderr, "start-up failed\n");
    return 1;
  }
  if (!board.empty()) rearm();

  std::vector<double> play, playWork, table, tableWork;
  const auto frame = [](std::vector<double>* lengths, std::vector<double>* work) {
    const double t = nowMs(), c = threadMs();
    Game_handleMessages();
    Game_pass();
    lengths->push_back(nowMs() - t);
    work->push_back(threadMs() - c);
  };
  for (int i = 0; i < frames && !quitRequested; i++) {
    if (gameState != Playing) {
      gameState = Restart;
      Game_pass();
    }
    if (!board.empty() && i % 40 == 39) rearm();
    frame(&play, &playWork);
  }
  // The best-times screen without a name entry; W every 50 frames, the table shown each time.
  gameState = BestTimes;
  entryRow = entryCursor = TOPTIME_NO_ENTRY;
  for (int i = 0; i < frames && !quitRequested; i++) {
    if (!board.empty() && i % 40 == 39) rearm();
    Input_injectKey(&liveInput, DIK_W, i % 50 == 0 || i % 50 == 2);
    frame(&table, &tableWork);
    gameState = BestTimes;
  }
  Input_clearAll(&liveInput);
  std::printf("board: %s (%s)\n", mode.c_str(), board.empty() ? "no request" : board.c_str());
  report("playing", play, playWork, 50);
  report("best times", table, tableWork, 40);
  if (server) std::printf("requests the server saw: %zu\n", server->count());
  quitRequested = 1;
  static uint32_t skipping = 0;  // the end picture passes at once
  Sys_setClock([]() { return skipping += 1000; });
  Game_close();
  std::error_code e;
  fs::remove_all(folder, e);
  return 0;
}
