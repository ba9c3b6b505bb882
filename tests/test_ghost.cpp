// The ghost and the title's demo, on whole games run headless on a clock of the test's own: the
// ghost's tank is where the recorded tank was after as many passes of play, racing it changes
// nothing of the game and the game's replay still verifies (flagged); the demo starts after 20 s
// without input on the game clock, a key ends it without starting a game, and the game recorded
// with the build plays to its recorded end without writing anything.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <vector>

#include "app/demo.h"
#include "app/game.h"
#include "app/ghost.h"
#include "besttimes/toptimelist.h"
#include "game/world.h"
#include "loop_harness.h"
#include "platform/res.h"
#include "replay/replay.h"
#include "replays/replay_file.h"
#include "replays/replay_store.h"
#include "replays/verify.h"
#include "settings/settings.h"

namespace {

struct Place {
  int32_t x, y, hull, turret;
  bool operator==(const Place& o) const {
    return x == o.x && y == o.y && hull == o.hull && turret == o.turret;
  }
};
std::ostream& operator<<(std::ostream& s, const Place& p) {
  return s << "(" << p.x << ", " << p.y << ", hull " << p.hull << ", turret " << p.turret << ")";
}
Place placeOf(const World& w) { return {w.tank.x, w.tank.y, w.tank.direction, w.turret.direction}; }

using Bytes = std::vector<uint8_t>;

// The replay files beside the table, by name.
std::vector<std::string> replayFiles() {
  std::vector<std::string> files;
  if (DIR* d = opendir(REPLAY_FOLDER)) {
    while (dirent* e = readdir(d))
      if (std::strstr(e->d_name, ".wzr")) files.push_back(std::string(REPLAY_FOLDER) + "/" + e->d_name);
    closedir(d);
  }
  return files;
}

bool readTape(const std::string& path, Tape* tape) {
  ReplayHeader header;
  char why[300];
  const bool ok = ReplayStore_readFile(path.c_str(), tape, &header, why, sizeof why);
  EXPECT_TRUE(ok) << path << " " << why;
  return ok;
}

VerifyCode verifyFile(const std::string& path, std::string* reason) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!Verify_readFile(path.c_str(), &bytes, &why)) {
    *reason = why;
    return VERIFY_NOT_REPLAY;
  }
  Verdict v;
  const VerifyCode code = Verify_bytes(bytes.data(), bytes.size(), &v);
  *reason = v.reason;
  return code;
}

// What a live game played through the devices left: the tank's place after each pass of play
// (a pass that moved the game clock on), the world's state after every pass in play.
std::vector<Place> livePlaces;
std::vector<uint64_t> liveHashes;
int ghostShownPasses = 0;
double lastElapsed = -1;
void noteLivePass(int playPass) {
  liveHashes.push_back(World_hash(liveWorld));
  if (LiveGhost_shown()) ghostShownPasses++;
  if (playPass == 0) return;  // the title's pass that started the game
  if (liveWorld.elapsedSeconds > lastElapsed) livePlaces.push_back(placeOf(liveWorld));
  lastElapsed = liveWorld.elapsedSeconds;
}

// The bot's game through the devices in this folder (paused with P from pass 10 of play for 40
// passes), the ghost set to `ghost`; its replay enters the table.
void playBotGame(int ghost) {
  livePlaces.clear();
  liveHashes.clear();
  ghostShownPasses = 0;
  lastElapsed = -1;
  TopTimeList_reset();
  ASSERT_TRUE(replay::start());
  LiveGhost_setMode(ghost);
  replay::Plan plan;
  plan.after = {DIK_ESCAPE};
  plan.pauseAt = 10;
  plan.pausePasses = 40;
  plan.each = noteLivePass;
  replay::playThroughDevices(plan);
  replay::stop();
  LiveGhost_setMode(GHOST_BEST);
}

// The places of the tank a tape's game leaves after each of its passes of play, played alone.
std::vector<Place> recordedPlaces(const Tape& tape) {
  std::vector<Place> places;
  ReplayRun run;
  ReplayRun_start(&run, tape);
  for (uint32_t i = 0; i < tape.passCount; i++) {
    bool played = false;
    const RunStep step = ReplayRun_pass(&run, nullptr, &played);
    if (played) places.push_back(placeOf(run.world));
    if (step != RUN_ON) break;
  }
  ReplayRun_release(&run);
  return places;
}

}  // namespace

// Per pass of play the ghost's tank stands where the recorded one stood, pauses of the recording
// skipped (both games paused 40 passes); at its end it stays, in the recorded end state. Over
// the bot's game as the live game saw it and over the format 2 file of an older build.
TEST(Ghost, ItsTankIsTheRecordedTankPassForPass) {
  harness::TempDir dir;
  playBotGame(GHOST_OFF);
  const std::vector<Place> live = livePlaces;
  const std::vector<std::string> files = replayFiles();
  ASSERT_EQ(files.size(), 1u);
  Tape botTape, oldTape;
  ASSERT_TRUE(readTape(files[0], &botTape));
  ASSERT_TRUE(readTape(std::string(WALZENRITT_TEST_DATA) + "/format2_bot_paused.wzr", &oldTape));
  const struct {
    const char* what;
    const Tape& tape;
    std::vector<Place> recorded;
  } cases[] = {
      {"the bot's game, as the live game played it", botTape, live},
      {"the format 2 file, played alone", oldTape, recordedPlaces(oldTape)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.recorded.size(), 100u);
    Ghost g;
    EXPECT_EQ(Ghost_world(g), nullptr);
    Ghost_start(&g, c.tape);
    for (size_t i = 0; i < c.recorded.size(); i++) {
      Ghost_step(&g);
      ASSERT_EQ(placeOf(*Ghost_world(g)), c.recorded[i]) << "pass of play " << i + 1;
    }
    // On to its end (the live list lacks the game's last pass); there it stays.
    for (int i = 0; i < 5 && !g.ended; i++) Ghost_step(&g);
    ASSERT_TRUE(g.ended);
    EXPECT_EQ(World_hash(*Ghost_world(g)), c.tape.endState);
    const Place end = placeOf(*Ghost_world(g));
    const uint32_t passes = g.passesOfPlay;
    for (int i = 0; i < 20; i++) Ghost_step(&g);
    EXPECT_EQ(placeOf(*Ghost_world(g)), end);
    EXPECT_EQ(g.passesOfPlay, passes);
    Ghost_release(&g);
  }
}

// The same game raced against the ghost of the first (the bot plays as it did: it only reads the
// field) has the same state after every pass; its replay says a ghost was shown and verifies, as
// does the first's, which says none was. G hides and shows it; with the setting off it is hidden
// until G; the world's ghost comes only from a file that verifies. With a replay in row 1 the
// demo plays it, and Escape quits from it.
TEST(Ghost, RacingItChangesNothingThatCounts) {
  harness::TempDir dir;
  playBotGame(GHOST_BEST);  // nothing in the table yet: no ghost
  EXPECT_EQ(ghostShownPasses, 0);
  const std::vector<uint64_t> alone = liveHashes;
  ASSERT_EQ(replayFiles().size(), 1u);
  const std::string first = replayFiles()[0];

  playBotGame(GHOST_BEST);
  EXPECT_EQ(ghostShownPasses, (int)liveHashes.size()) << "shown in every pass";
  ASSERT_EQ(liveHashes.size(), alone.size());
  for (size_t i = 0; i < alone.size(); i++) ASSERT_EQ(liveHashes[i], alone[i]) << "pass " << i + 1;

  std::vector<std::string> files = replayFiles();
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& f : files) {
    Tape tape;
    ASSERT_TRUE(readTape(f, &tape));
    EXPECT_EQ(tape.flags, f == first ? 0 : TAPE_FLAG_GHOST) << f;
    std::string why;
    EXPECT_EQ(verifyFile(f, &why), VERIFY_OK) << f << ": " << why;
  }

  // G in play, in the real loop; the world's ghost only from a ghost_world.wzr that verifies.
  harness::install();
  TopTimeList_reset();
  const std::string whole = harness::readAll(first.c_str());
  std::string damaged = whole;
  damaged[damaged.size() / 2] ^= 0x55;
  const struct {
    const char* what;
    int setting;
    const std::string* worldFile;  // ghost_world.wzr's bytes, null: no such file
    bool shown;
  } cases[] = {
      {"best", GHOST_BEST, nullptr, true},
      {"off (G shows row 1's)", GHOST_OFF, nullptr, false},
      {"world without its file", GHOST_WORLD, nullptr, false},
      {"world from a good file", GHOST_WORLD, &whole, true},
      {"world from a damaged file", GHOST_WORLD, &damaged, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("ghost_world.wzr");
    if (c.worldFile) {
      FILE* f = std::fopen("ghost_world.wzr", "wb");
      ASSERT_TRUE(f);
      std::fwrite(c.worldFile->data(), 1, c.worldFile->size(), f);
      std::fclose(f);
    }
    ASSERT_EQ(Game_open(nullptr), 1);
    LiveGhost_setMode(c.setting);
    auto tap = [](SDL_Scancode code) {
      harness::key(code, true);
      harness::iterate();
      harness::key(code, false);
      harness::iterate();
    };
    tap(SDL_SCANCODE_RETURN);
    ASSERT_EQ(gameState, Playing);
    EXPECT_EQ(LiveGhost_shown() != nullptr, c.shown);
    if (c.setting != GHOST_WORLD) {
      tap(SDL_SCANCODE_G);
      EXPECT_EQ(LiveGhost_shown() != nullptr, !c.shown);
      tap(SDL_SCANCODE_G);
      EXPECT_EQ(LiveGhost_shown() != nullptr, c.shown);
    }
    Game_close();
  }
  std::remove("ghost_world.wzr");

  // The title's demo plays row 1's replay; Escape quits at once from it.
  LiveGhost_setMode(GHOST_BEST);
  ASSERT_EQ(Game_open(nullptr), 1);
  const uint32_t begun = harness::now;
  while (!Demo_running() && harness::now - begun < 21000) harness::iterate();
  ASSERT_TRUE(Demo_running());
  EXPECT_FALSE(Demo_last().bundled);
  for (int i = 0; i < 10; i++) harness::iterate();
  harness::key(SDL_SCANCODE_ESCAPE, true);
  harness::iterate();
  EXPECT_FALSE(Demo_running());
  EXPECT_EQ(gameState, Quit);
  harness::iterate();
  EXPECT_TRUE(quitRequested);
  Game_close();
  harness::uninstall();
}

namespace {

struct DemoFixture : ::testing::Test {
  harness::TempDir dir;
  void SetUp() override {
    harness::install();
    TopTimeList_reset();
    ASSERT_EQ(Game_open(nullptr), 1);
  }
  void TearDown() override {
    Game_close();
    harness::uninstall();
  }
  // Iterates the loop until `until` holds or `ms` of the game clock have passed.
  template <typename F>
  void runFor(uint32_t ms, F until) {
    const uint32_t from = harness::now;
    while (!until() && harness::now - from < ms) harness::iterate();
  }
};

}  // namespace

// Without a replay in the table the demo is the game recorded with the build: it begins after
// 20 s on the title without input (a key at 10 s puts it off), measured on the game's clock;
// it plays to its recorded end, as recorded, goes back to the title and writes no file.
TEST_F(DemoFixture, BeginsAfterTwentyIdleSecondsAndPlaysTheBundledGameToItsEnd) {
  const int demos = Demo_last().count;
  runFor(10000, [] { return false; });
  const uint32_t lastInput = harness::now;
  harness::key(SDL_SCANCODE_A, true);
  harness::iterate();
  harness::key(SDL_SCANCODE_A, false);
  runFor(25000, [] { return Demo_running(); });
  ASSERT_TRUE(Demo_running());
  const uint32_t idle = harness::now - lastInput;
  EXPECT_GE(idle, (uint32_t)DEMO_IDLE_MS);
  EXPECT_LE(idle, (uint32_t)DEMO_IDLE_MS + 20);
  EXPECT_EQ(Demo_last().count, demos + 1);
  EXPECT_TRUE(Demo_last().bundled);

  runFor(60000, [] { return !Demo_running(); });
  ASSERT_FALSE(Demo_running());
  const DemoRecord& r = Demo_last();
  EXPECT_TRUE(r.playedAsRecorded);
  EXPECT_FALSE(r.stoppedByPlayer);
  EXPECT_GT(r.passCount, 100u);
  EXPECT_EQ(r.passesRun, r.passCount);
  EXPECT_EQ(gameState, Title);
  EXPECT_TRUE(std::filesystem::is_empty(dir.dir)) << "a demo wrote a file";
  EXPECT_TRUE(harness::messages.empty());

  // The bundled file itself verifies.
  const Resource* res = Res_find("DEMO_REPLAY");
  ASSERT_NE(res, nullptr);
  Verdict v;
  EXPECT_EQ(Verify_bytes(res->data, res->size, &v), VERIFY_OK) << v.reason;
  EXPECT_EQ(v.recorded, 860);
}

// A key ends the demo and is no start, even held on; a fresh Return then starts a game.
TEST_F(DemoFixture, AKeyEndsItWithoutStartingAGame) {
  runFor(DEMO_IDLE_MS + 100, [] { return Demo_running(); });
  ASSERT_TRUE(Demo_running());
  for (int i = 0; i < 20; i++) harness::iterate();
  harness::key(SDL_SCANCODE_RETURN, true);
  for (int i = 0; i < 5; i++) harness::iterate();
  EXPECT_FALSE(Demo_running());
  EXPECT_TRUE(Demo_last().stoppedByPlayer);
  EXPECT_EQ(gameState, Title);
  harness::key(SDL_SCANCODE_RETURN, false);
  harness::iterate();
  EXPECT_EQ(gameState, Title);
  harness::key(SDL_SCANCODE_RETURN, true);
  harness::iterate();
  EXPECT_EQ(gameState, Playing);
}
