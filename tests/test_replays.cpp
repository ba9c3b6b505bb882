// Replays of the best times: whole bot games played through the devices' seam (key, button and
// motion events, as the window hands them on), recorded, written beside the table, watched,
// verified and tampered with.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <thread>
#include <vector>

#include "app/game.h"
#include "game/clock.h"
#include "input/devices.h"
#include "app/replays.h"
#include "besttimes/toptimelist.h"
#include "input/input.h"
#include "loop_harness.h"
#include "platform/in.h"
#include "replay/replay.h"
#include "replays/replay_file.h"
#include "replays/replay_store.h"
#include "replays/tape.h"
#include "replays/verify.h"

namespace {

void key(uint8_t dik, bool down) {
  InEvent e{};
  e.type = IN_KEY;
  e.code = Input_positionOf(&liveInput, dik);
  e.down = down;
  In_push(e);
}

// One bot game through the devices to the best times, `name` typed, then `after`.
void playAndName(const char* name, std::vector<uint8_t> after = {DIK_ESCAPE}) {
  replay::Plan plan;
  plan.name = name;
  plan.after = std::move(after);
  replay::playThroughDevices(plan);
}

std::vector<std::string> replayFiles() {
  std::vector<std::string> names;
  if (DIR* d = opendir(REPLAY_FOLDER)) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' && std::strcmp(e->d_name, "lock") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> readBytes(const std::string& path) {
  const std::string s = harness::readAll(path.c_str());
  return std::vector<uint8_t>(s.begin(), s.end());
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The tape again, each pass through `change` first, with a check that matches: a forgery.
std::vector<uint8_t> forged(const std::vector<uint8_t>& file, void (*change)(uint32_t, TapePass*)) {
  Tape tape, out;
  ReplayHeader header;
  char why[200];
  EXPECT_TRUE(ReplayFile_decode(file.data(), file.size(), &tape, &header, why, sizeof why)) << why;
  out = tape;
  out.passes.clear();
  out.passCount = 0;
  TapeReader reader;
  Tape_startReading(&reader, &tape);
  TapePass pass;
  uint32_t last = tape.start.startTick;
  for (uint32_t i = 0; i < tape.passCount; i++) {
    EXPECT_TRUE(Tape_readPass(&reader, &pass, why, sizeof why)) << why;
    change(i, &pass);
    Tape_appendPass(&out, pass, &last);
  }
  std::vector<uint8_t> bytes;
  ReplayFile_encode(out, header, &bytes);
  return bytes;
}

}  // namespace

// The bot plays through the devices, names its row and quits: its replay is beside the table,
// verifies, and every kind of tampering is refused or caught.
TEST(Replays, ARecordedGameVerifiesAndATamperedOneDoesNot) {
  harness::TempDir dir;
  TopTimeList_reset();  // no rows of an earlier test's game
  ASSERT_TRUE(replay::start());
  playAndName("BOT");
  replay::stop();
  ASSERT_GT(topTimeList.times[0], 0);
  const std::vector<std::string> files = replayFiles();
  ASSERT_EQ(files.size(), 1u);
  // The row's name is "BOT " (the closed entry leaves a space); the file's name ends it at "BOT".
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "%07d_BOT_", topTimeList.times[0]);
  EXPECT_EQ(files[0].rfind(prefix, 0), 0u) << files[0];
  const std::string path = std::string(REPLAY_FOLDER) + "/" + files[0];
  EXPECT_EQ(Replays_verifyFile(path.c_str()), 0);
  // A game recorded at the pace of the recorded bot takes a few kilobytes a minute.
  const std::vector<uint8_t> good = readBytes(path);
  EXPECT_LT(good.size(), 4000u);

  // A changed byte, a cut, another file: refused before anything plays.
  std::vector<uint8_t> bad = good;
  bad[bad.size() / 2] ^= 0x01;
  writeBytes("flipped.wzr", bad);
  writeBytes("cut.wzr", std::vector<uint8_t>(good.begin(), good.begin() + good.size() - 9));
  writeBytes("table.wzr", readBytes("toptimelist.ttt"));
  for (const char* f : {"flipped.wzr", "cut.wzr", "table.wzr", "missing.wzr"})
    EXPECT_EQ(Replays_verifyFile(f), 1) << f;

  // Forged with a matching check: the first press of a key taken out, or one clock reading
  // later; the game no longer plays as recorded.
  writeBytes("nokey.wzr", forged(good, [](uint32_t, TapePass* p) {
               static bool done = false;
               for (size_t i = 0; i < p->events.size() && !done; i++)
                 if (p->events[i].event.type == IN_KEY && p->events[i].event.down) {
                   p->events.erase(p->events.begin() + (long)i);
                   done = true;
                 }
             }));
  writeBytes("clock.wzr", forged(good, [](uint32_t i, TapePass* p) {
               if (i == 20)
                 for (uint32_t& r : p->readings) r += 7;
             }));
  for (const char* f : {"nokey.wzr", "clock.wzr"}) EXPECT_EQ(Replays_verifyFile(f), 1) << f;
}

// On the best times, 1 watches row 1's replay in the window at the recorded pace and comes
// back to the table as it was; a key stops it early; a row without a replay shows a note.
TEST(Replays, WatchingARowLeavesTheTableAsItWas) {
  harness::TempDir dir;
  TopTimeList_reset();  // no rows of an earlier test's game
  ASSERT_TRUE(replay::start());
  playAndName("BOT", {});  // stays on the table
  ASSERT_EQ(gameState, BestTimes);
  const TopTimeList before = topTimeList;
  const int32_t row = entryRow, cursor = entryCursor;
  uint8_t newBefore[TOPTIME_ROWS];
  std::memcpy(newBefore, topTimeNew, sizeof newBefore);
  harness::install();
  harness::now = 5000000;
  key(DIK_1, true);
  harness::iterate();
  // The whole game ran again at 50 ms a pass, then its last picture stood for two seconds.
  EXPECT_GT(harness::slept, (uint32_t)topTimeList.times[0] * 10);
  EXPECT_TRUE(harness::messages.empty()) << harness::messages[0];
  EXPECT_EQ(gameState, BestTimes);
  EXPECT_EQ(std::memcmp(&before, &topTimeList, sizeof before), 0);
  EXPECT_EQ(entryRow, row);
  EXPECT_EQ(entryCursor, cursor);
  // Nothing a save can see: a save now (merging with the file) adds no row twice.
  EXPECT_EQ(std::memcmp(newBefore, topTimeNew, sizeof newBefore), 0);
  Replays_save();
  TopTimeList_load();
  EXPECT_EQ(topTimeList.times[0], before.times[0]);
  EXPECT_EQ(topTimeList.times[1], 999999);
  key(DIK_1, false);
  harness::iterate();

  // Row 2 has no replay: nothing plays.
  harness::slept = 0;
  key(DIK_2, true);
  harness::iterate();
  EXPECT_LT(harness::slept, 100u);
  key(DIK_2, false);
  key(DIK_ESCAPE, true);
  for (int i = 0; i < 5 && !quitRequested; i++) harness::iterate();
  EXPECT_EQ(quitRequested, 1);
  replay::stop();
}

// Two games in one folder: the second was started before the first saved and merges the first
// one's row; both replays are kept, each claimed by its row, nothing else left.
TEST(Replays, TwoGamesInOneFolderKeepBothReplays) {
  harness::TempDir dir;
  TopTimeList_reset();  // no rows of an earlier test's game
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t first = fork();
  if (first == 0) {
    // Starts (reads the empty table), waits for the other game to save, then plays.
    if (!replay::start()) _exit(1);
    char c;
    if (read(go[0], &c, 1) != 1) _exit(1);
    playAndName("ANN");
    replay::stop();
    _exit(0);
  }
  const pid_t second = fork();
  if (second == 0) {
    if (!replay::start()) _exit(1);
    playAndName("BOB");
    replay::stop();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(second, &status, 0), second);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_EQ(status, 0);

  TopTimeList_reset();
  TopTimeList_load();
  EXPECT_STREQ(topTimeList.names[0], "BOB ");
  EXPECT_STREQ(topTimeList.names[1], "ANN ");
  const std::vector<std::string> files = replayFiles();
  ASSERT_EQ(files.size(), 2u);
  for (int row = 0; row < 2; row++) {
    Tape tape;
    ReplayHeader header;
    char why[300];
    EXPECT_TRUE(ReplayStore_load(row, &tape, &header, why, sizeof why)) << row << why;
  }
}

// A table of old rows, some with replays: the row the new game pushes off loses its replay,
// a replay of no row goes, a file that is no replay stays, the new row gets its replay. A
// replay named as older games named them (the name's last space as %20) stays its row's.
TEST(Replays, ARowThatLeavesTheTableTakesItsReplayAlong) {
  harness::TempDir dir;
  TopTimeList_reset();  // no rows of an earlier test's game
  TopTimeList table{};
  const int32_t times[TOPTIME_ROWS] = {100, 200, 300, 400, 90000};
  const char* names[TOPTIME_ROWS] = {"A", "B ", "C", "D", "OLD"};
  for (int r = 0; r < TOPTIME_ROWS; r++) {
    table.times[r] = times[r];
    std::strcpy(table.names[r], names[r]);
    table.checks[r] = TOPTIME_CHECK_KEY - (uint32_t)times[r];
  }
  uint8_t bytes[TOPTIME_FILE_BYTES];
  TopTimeList_encode(&table, bytes);
  writeBytes("toptimelist.ttt", std::vector<uint8_t>(bytes, bytes + sizeof bytes));
  ASSERT_EQ(mkdir(REPLAY_FOLDER, 0700), 0);
  const std::string folder = std::string(REPLAY_FOLDER) + "/";
  for (const char* f : {"0000100_A_00000001.wzr", "0000200_B%20_00000005.wzr", "0090000_OLD_00000002.wzr",
                        "0000555_GONE_00000003.wzr", "0000100_A_00000004.wzr.Ab12Cd", "notes.txt"})
    writeBytes(folder + f, {1, 2, 3});

  ASSERT_TRUE(replay::start());
  playAndName("BOT");
  replay::stop();
  ASSERT_STREQ(topTimeList.names[4], "BOT ");
  const std::vector<std::string> files = replayFiles();
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0], "0000100_A_00000001.wzr");
  EXPECT_EQ(files[1], "0000200_B%20_00000005.wzr");
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "%07d_BOT_", topTimeList.times[4]);
  EXPECT_EQ(files[2].rfind(prefix, 0), 0u) << files[2];
  EXPECT_EQ(files[3], "notes.txt");
}

// A game driven forward with W verifies under the game's own bindings: the replay plays with
// the bindings it was recorded with, whatever the watcher's. The same file with the game's own
// bindings written in does not play as recorded (W then drives nowhere).
TEST(Replays, AReplayPlaysWithTheBindingsItWasRecordedWith) {
  harness::TempDir dir;
  TopTimeList_reset();  // no rows of an earlier test's game
  enum { W = 26 };
  InputBindings onW = Input_defaultBindings();
  onW.keys[ACT_FORWARD][0] = W;  // Up drives no more
  Input_setBindings(&liveInput, onW);
  ASSERT_TRUE(replay::start());
  replay::Plan plan;
  plan.after = {DIK_ESCAPE};
  plan.keyOf = [](uint8_t dik) { return dik == DIK_UP ? (uint8_t)DIK_W : dik; };
  replay::playThroughDevices(plan);
  replay::stop();
  Input_setBindings(&liveInput, Input_defaultBindings());
  const std::vector<std::string> files = replayFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string path = std::string(REPLAY_FOLDER) + "/" + files[0];
  EXPECT_EQ(Replays_verifyFile(path.c_str()), 0);

  const std::vector<uint8_t> good = readBytes(path);
  Tape tape;
  ReplayHeader header;
  char why[200];
  ASSERT_TRUE(ReplayFile_decode(good.data(), good.size(), &tape, &header, why, sizeof why)) << why;
  EXPECT_EQ(tape.start.bindings.keys[ACT_FORWARD][0], W);
  tape.start.bindings = Input_defaultBindings();
  std::vector<uint8_t> bytes;
  ReplayFile_encode(tape, header, &bytes);
  writeBytes("own.wzr", bytes);
  EXPECT_EQ(Replays_verifyFile("own.wzr"), 1);
  Input_setBindings(&liveInput, Input_defaultBindings());
}

// Replays verify in worlds of their own: four threads verifying two different games at once
// reach the same verdicts and times as one thread alone.
TEST(Replays, FourThreadsVerifyAsOneDoes) {
  harness::TempDir dir;
  TopTimeList_reset();
  ASSERT_TRUE(replay::start());
  playAndName("ONE");
  replay::stop();
  ASSERT_TRUE(replay::start());
  replay::Plan plan;
  plan.name = "TWO";
  plan.idlePasses = 7;
  plan.after = {DIK_ESCAPE};
  replay::playThroughDevices(plan);
  replay::stop();
  std::vector<std::vector<uint8_t>> files;
  for (const std::string& f : replayFiles()) files.push_back(readBytes(std::string(REPLAY_FOLDER) + "/" + f));
  ASSERT_EQ(files.size(), 2u);
  int32_t alone[2];
  for (int i = 0; i < 2; i++) {
    Verdict v;
    ASSERT_EQ(Verify_bytes(files[i].data(), files[i].size(), &v), VERIFY_OK) << v.reason;
    alone[i] = v.reached;
  }
  EXPECT_NE(alone[0], alone[1]);
  int32_t reached[4][2];
  VerifyCode codes[4][2];
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 2; k++) {
        const int i = (t + k) % 2;
        Verdict v;
        codes[t][i] = Verify_bytes(files[i].data(), files[i].size(), &v);
        reached[t][i] = v.reached;
      }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; t++)
    for (int i = 0; i < 2; i++) {
      EXPECT_EQ(codes[t][i], VERIFY_OK) << t << " " << i;
      EXPECT_EQ(reached[t][i], alone[i]) << t << " " << i;
    }
}
