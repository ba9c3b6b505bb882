// The replays folder beside the best times when several games save into one folder, when
// another game holds the folder's lock, and when something odd carries a replay's name. The
// games here are whole processes of their own (forked) that enter rows as a finished game does
// and save as the game does: when the name entry closes, and again at quit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

#include "besttimes/toptimelist.h"
#include "loop_harness.h"
#include "platform/sys.h"
#include "replays/replay_store.h"
#include "replays/tape.h"
#include "tests/test_bytes.h"

namespace {

using Tapes = std::vector<std::unique_ptr<Tape>>;

std::vector<std::string> told;
void tell(const char* text) { told.push_back(text); }

// A finished game's tape of `hundredths`: one pass is enough for the store.
std::unique_ptr<Tape> tapeOf(int32_t hundredths) {
  auto tape = std::make_unique<Tape>();
  tape->hundredths = hundredths;
  TapePass pass;
  pass.readings = {tape->start.startTick};
  uint32_t last = tape->start.startTick;
  Tape_appendPass(tape.get(), pass, &last);
  return tape;
}

// A finished game of `hundredths` enters the table as the game enters it, its player types
// `name` and closes the entry; its tape waits in `tapes`. False when it beat no row.
bool enter(int32_t hundredths, const char* name, Tapes* tapes) {
  const int r = TopTimeList_place(&topTimeList, hundredths);
  if (r == TOPTIME_ROWS) return false;
  const char row[TOPTIME_ENTRY_LENGTH] = {};
  TopTimeList_putRow(&topTimeList, r, hundredths, row);
  std::memcpy(topTimeList.names[r], name, std::strlen(name));
  for (int j = TOPTIME_ROWS - 2; j >= r; --j) topTimeNew[j + 1] = topTimeNew[j];
  topTimeNew[r] = 1;
  entryRow = r;
  entryCursor = TOPTIME_ENTRY_LENGTH;
  tapes->push_back(tapeOf(hundredths));
  return true;
}

// A game starting in this folder: the table read, nothing waiting.
void start() {
  TopTimeList_reset();
  ReplayStore_forget();
  TopTimeList_load();
}

std::vector<std::string> folder() {
  std::vector<std::string> names;
  if (DIR* d = opendir(REPLAY_FOLDER)) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' && std::strcmp(e->d_name, "lock") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string inFolder(const std::string& name) { return std::string(REPLAY_FOLDER) + "/" + name; }

// The rows of the file with a time, and whether each has its own replay; "" when all do and
// every replay file in the folder belongs to a row.
std::string missingOrOrphaned() {
  TopTimeList_reset();
  TopTimeList_load();
  std::string what;
  int rows = 0;
  for (int r = 0; r < TOPTIME_ROWS; r++) {
    if (topTimeList.times[r] >= TOPTIME_EMPTY) continue;
    rows++;
    Tape tape;
    ReplayHeader header;
    char why[300];
    if (!ReplayStore_load(r, &tape, &header, why, sizeof why))
      what += "row " + std::to_string(r + 1) + " has no replay " + why + "; ";
  }
  const size_t files = folder().size();
  if (files != (size_t)rows) what += std::to_string(files) + " files for " + std::to_string(rows) + " rows";
  return what;
}

extern "C" void __gcov_dump() __attribute__((weak));
[[noreturn]] void endChild(int code) {
  if (__gcov_dump) __gcov_dump();
  _exit(code);
}

// A game in a process of its own: it starts at once (reads the table), then runs its steps
// one by one, each when the test says go. It ends with 0 when it told the player nothing.
class Game {
 public:
  explicit Game(std::vector<std::function<void()>> steps) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(down[1]);
      close(up[0]);
      alarm(60);
      told.clear();
      Sys_setMessageHook(tell);
      start();
      char c;
      if (write(up[1], "k", 1) != 1) endChild(1);
      for (auto& step : steps) {
        if (read(down[0], &c, 1) != 1) endChild(1);
        step();
        if (write(up[1], "k", 1) != 1) endChild(1);
      }
      endChild(told.empty() ? 0 : 3);
    }
    close(down[0]);
    close(up[1]);
    toChild = down[1];
    fromChild = up[0];
    done();  // started
  }
  // Starts the next step; done() waits for its end.
  void go() {
    if (write(toChild, "g", 1) != 1) ADD_FAILURE() << "the game is gone";
  }
  void done() {
    char c;
    if (read(fromChild, &c, 1) != 1) ADD_FAILURE() << "the game is gone";
  }
  void step() { go(), done(); }
  // Waits for the game's end: its exit status.
  int end() {
    close(toChild);
    int status = -1;
    waitpid(pid, &status, 0);
    close(fromChild);
    return status;
  }

 private:
  pid_t pid = -1;
  int toChild = -1, fromChild = -1;
};

// Another game in the middle of a save that takes long: holds the folder's lock until released.
class LockHolder {
 public:
  LockHolder() {
    int held[2], hold[2];
    if (pipe(held) != 0 || pipe(hold) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(hold[1]);  // the end of the test's pipe is the release
      const int fd = open(inFolder("lock").c_str(), O_RDWR | O_CREAT, 0666);
      char c;
      endChild(fd >= 0 && flock(fd, LOCK_EX) == 0 && write(held[1], "h", 1) == 1 && read(hold[0], &c, 1) == 0 ? 0 : 1);
    }
    char c;
    if (read(held[0], &c, 1) != 1) ADD_FAILURE() << "the lock was not taken";
    close(held[0]), close(held[1]), close(hold[0]);
    release = hold[1];
  }
  ~LockHolder() { letGo(); }
  void letGo() {
    if (pid <= 0) return;
    close(release);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
    pid = -1;
  }

 private:
  pid_t pid = -1;
  int release = -1;
};

size_t pendingCopies() {
  const std::vector<std::string> files = folder();
  return (size_t)std::count_if(files.begin(), files.end(), [](const std::string& f) { return f.rfind("pending_", 0) == 0; });
}

class ReplayStore : public ::testing::Test {
 protected:
  void SetUp() override {
    told.clear();
    Sys_setMessageHook(tell);
    start();
  }
  void TearDown() override {
    Sys_setMessageHook(nullptr);
    ReplayStore_forget();
  }
  harness::TempDir dir;
};

}  // namespace

// A game that only showed its title quits after another game saved its rows and replays (at the
// entries' close and again at quit): it leaves both the table and the folder as the other left
// them. So does a game that saved a row of its own before the other game saved.
TEST_F(ReplayStore, AGameThatEnteredNothingLeavesTheOtherGamesReplays) {
  for (const bool savedBefore : {false, true}) {
    SCOPED_TRACE(savedBefore);
    std::remove("toptimelist.ttt");
    for (const std::string& f : folder()) std::remove(inFolder(f).c_str());
    start();
    Tapes tapes;
    ASSERT_TRUE(enter(5000, "OLD ", &tapes));
    ReplayStore_save(&tapes);
    ASSERT_EQ(folder().size(), 1u);
    Tapes mine;
    Game idle({[&] {
                 if (savedBefore) enter(3000, "IDA", &mine), ReplayStore_save(&mine);
               },
               [&] { ReplayStore_save(&mine); }});  // quit
    Game other({[&] {
      enter(1000, "ANN ", &mine);
      enter(2000, "BOB_", &mine);
      ReplayStore_save(&mine);  // the entries close
      ReplayStore_save(&mine);  // quit
    }});
    idle.step();
    other.step();
    ASSERT_EQ(other.end(), 0);
    const std::vector<uint8_t> table = Test_readBytes("toptimelist.ttt");
    const std::vector<std::string> files = folder();
    ASSERT_EQ(files.size(), savedBefore ? 4u : 3u) << ::testing::PrintToString(files);
    idle.step();
    EXPECT_EQ(idle.end(), 0) << "nothing told";
    EXPECT_EQ(Test_readBytes("toptimelist.ttt"), table);
    EXPECT_EQ(folder(), files);
    EXPECT_EQ(missingOrOrphaned(), "");
  }
}

// Two games in one folder finish at once, twenty times over, and later quit at once: both rows
// are in the file, each with its own replay, and no replay is left without its row.
TEST_F(ReplayStore, TwoGamesFinishingAtOnceKeepBothReplays) {
  for (int round = 0; round < 20; round++) {
    SCOPED_TRACE(round);
    std::remove("toptimelist.ttt");
    for (const std::string& f : folder()) std::remove(inFolder(f).c_str());
    std::vector<std::unique_ptr<Game>> games;
    for (int g = 0; g < 2; g++) {
      auto mine = std::make_shared<Tapes>();
      games.push_back(std::make_unique<Game>(std::vector<std::function<void()>>{
          [g, round, mine] {
            enter(1000 + 100 * g + round, g ? "BEA" : "ART", mine.get());
            ReplayStore_save(mine.get());  // the entry closes
          },
          [mine] { ReplayStore_save(mine.get()); }}));  // quit
    }
    for (int step = 0; step < 2; step++) {
      for (auto& g : games) g->go();  // both at once
      for (auto& g : games) g->done();
    }
    for (auto& g : games) EXPECT_EQ(g->end(), 0);
    EXPECT_EQ(missingOrOrphaned(), "");
    EXPECT_EQ(folder().size(), 2u);
  }
}

// Another game holds the folder's lock longer than a save waits: the row is saved, the player
// is told that another game is saving, and the replay waits (in memory and as a pending copy)
// for the next save, which writes it. A game that ends before that leaves the copy to the next
// game that saves.
TEST_F(ReplayStore, AReplayThatFoundTheLockHeldIsWrittenAtTheNextSave) {
  ASSERT_EQ(mkdir(REPLAY_FOLDER, 0777), 0);
  for (const bool endsFirst : {false, true}) {
    SCOPED_TRACE(endsFirst);
    LockHolder other;
    start();
    told.clear();
    Tapes tapes;
    const int32_t time = endsFirst ? 1200 : 1100;
    ASSERT_TRUE(enter(time, "ME ", &tapes));
    ReplayStore_save(&tapes);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("another game is saving"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("written at the next save"), std::string::npos) << told[0];
    EXPECT_EQ(topTimeList.times[entryRow], time) << "the row is saved";
    EXPECT_EQ(topTimeNew[entryRow], 0);
    EXPECT_EQ(pendingCopies(), 1u);

    other.letGo();
    told.clear();
    if (endsFirst) {
      ReplayStore_forget();  // this game ended; another one starts and enters a row
      start();
      ASSERT_TRUE(enter(3000, "NEXT", &tapes));
    }
    ReplayStore_save(&tapes);
    EXPECT_EQ(told, std::vector<std::string>{});
    EXPECT_EQ(pendingCopies(), 0u);
    EXPECT_EQ(missingOrOrphaned(), "");
  }
}

// Something that is no regular file carries a name of the new row's replay. Named like the
// row's replays with another hash: it is no replay of the row, the replay is written beside it
// and it stays. With the replay's very name: the player is told so in one line.
TEST_F(ReplayStore, AFifoNamedLikeANewRowsReplayIsToldNotSkipped) {
  ASSERT_EQ(mkdir(REPLAY_FOLDER, 0777), 0);
  const std::string fifo = inFolder("0001000_ANN_00000000.wzr");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  Tapes tapes;
  ASSERT_TRUE(enter(1000, "ANN_", &tapes));
  ReplayStore_save(&tapes);
  EXPECT_EQ(told, std::vector<std::string>{});
  EXPECT_EQ(folder().size(), 2u);
  Tape tape;
  ReplayHeader header;
  char why[300];
  EXPECT_TRUE(ReplayStore_load(0, &tape, &header, why, sizeof why)) << why;
  struct stat st;
  EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));

  // The replay's very name: while another game holds the lock the replay waits as a pending
  // copy, which tells its name; a FIFO then takes that name.
  std::string name;
  {
    LockHolder other;
    ASSERT_TRUE(enter(2000, "BOB", &tapes));
    ReplayStore_save(&tapes);
    for (const std::string& f : folder())
      if (f.rfind("pending_", 0) == 0) name = f.substr(8);
  }
  ASSERT_FALSE(name.empty());
  ASSERT_EQ(mkfifo(inFolder(name).c_str(), 0666), 0);
  told.clear();
  ReplayStore_save(&tapes);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Replay not saved: " + inFolder(name) + " is there and is not a regular file");
  EXPECT_EQ(pendingCopies(), 0u);
}

// Names become file names without the space or underscore the closed entry leaves at their end
// (the table keeps it); a space inside the name stays, escaped. An exported copy is named so too.
TEST_F(ReplayStore, FileNamesLeaveOutTheSpaceTheEntryLeaves) {
  Tapes tapes;
  ASSERT_TRUE(enter(1000, "BOT ", &tapes));
  ASSERT_TRUE(enter(2000, "ANN_", &tapes));
  ASSERT_TRUE(enter(3000, "A B ", &tapes));
  ReplayStore_save(&tapes);
  EXPECT_EQ(std::string(topTimeList.names[0]), "BOT ");
  const std::vector<std::string> files = folder();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].substr(0, 12), "0001000_BOT_");
  EXPECT_EQ(files[1].substr(0, 12), "0002000_ANN_");
  EXPECT_EQ(files[2].substr(0, 14), "0003000_A%20B_");
  ASSERT_EQ(mkdir("out", 0777), 0);
  char written[1200], why[400];
  ASSERT_TRUE(ReplayStore_export(0, "out", written, sizeof written, why, sizeof why)) << why;
  const std::string path = written;
  EXPECT_EQ(path.substr(path.size() - 15), "_10.00s_BOT.wzr") << path;
  char shown[32];
  ReplayStore_shownName("ANN_", shown, sizeof shown);
  EXPECT_STREQ(shown, "ANN");
}
