// toptimelist_test.cpp -- the best-times table: its file, damaged files and entering a game
#include <gtest/gtest.h>

#include <algorithm>

#include <dirent.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "besttimes/toptimelist.h"
#include "app/game.h"
#include "game/clock.h"
#include "input/devices.h"
#include "game/sfx.h"
#include "input/input.h"
#include "platform/file.h"
#include "platform/in.h"
#include "platform/snd.h"
#include "sound/mixer.h"
#include "platform/sys.h"
#include "platform/vid.h"
#include "sound/sound.h"
#include "tests/test_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char* const FILE_NAME = "toptimelist.ttt";

void putLe(Bytes& b, size_t at, uint32_t v) {
  const uint8_t le[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
  ASSERT_LE(at + 4, b.size());
  for (int k = 0; k < 4; ++k) b.at(at + k) = le[k];
}

// The 140 bytes of a file as the game writes it: names, times, matching check words.
Bytes fileBytes(const std::vector<std::string>& names, const std::vector<int32_t>& times) {
  Bytes b(140, 0);
  for (size_t i = 0; i < names.size(); ++i) {
    std::memcpy(b.data() + 20 * i, names[i].data(), std::min<size_t>(20, names[i].size()));
  }
  for (size_t i = 0; i < 5; ++i) {
    putLe(b, 100 + 4 * i, (uint32_t)times[i]);
    putLe(b, 120 + 4 * i, TOPTIME_CHECK_KEY - (uint32_t)times[i]);
  }
  return b;
}

void writeFile(const Bytes& b) { ASSERT_TRUE(Test_writeBytes(FILE_NAME, b)); }
Bytes readFile() { return Test_readBytes(FILE_NAME); }

std::string name(int row) { return std::string(topTimeList.names[row], TOPTIME_NAME); }
std::vector<int32_t> times() { return {topTimeList.times, topTimeList.times + TOPTIME_ROWS}; }

const std::string FULL = "ABCDEFGHIJKLMNOPQRST";  // 20 bytes, no zero among them
std::string padded(const std::string& s) { return s + std::string(20 - s.size(), '\0'); }

// Each test runs in a directory of its own, so that no real best-times file is touched.
class TopTimeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/walzenritt-besttimes-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    dir = pattern;
    ASSERT_TRUE(getcwd(home, sizeof home));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    TopTimeList_reset();
  }
  void TearDown() override {
    Sys_setMessageHook(nullptr);
    std::remove(FILE_NAME);  // a file, or the empty directory of the unwritable case
    EXPECT_EQ(chdir(home), 0);
    rmdir(dir.c_str());
  }
  std::string dir;
  char home[4096] = {};
};

TEST_F(TopTimeFile, SaveWritesTheLayoutAndLoadGivesBackTheSameTable) {
  const std::string odd = std::string("\x01k\xE4\xFFz") + std::string(15, '\x80');  // no zero
  const std::vector<std::string> names = {"ANNA", FULL, odd, "", "B  _"};
  const std::vector<int32_t> t = {1234, 5678, 99999900, -7, 999999};
  for (int i = 0; i < 5; ++i) {
    std::memcpy(topTimeList.names[i], padded(names[i].substr(0, 20)).data(), 20);
    topTimeList.times[i] = t[i];
  }
  TopTimeList_save();
  const Bytes file = readFile();
  ASSERT_EQ(file.size(), 140u);
  EXPECT_EQ(file, fileBytes(names, t));
  // Little-endian on disk, whatever the machine: 1234 is D2 04 00 00.
  EXPECT_EQ(Bytes(file.begin() + 100, file.begin() + 104), (Bytes{0xD2, 0x04, 0x00, 0x00}));

  const TopTimeList saved = topTimeList;
  TopTimeList_reset();
  TopTimeList_load();
  EXPECT_EQ(std::memcmp(&topTimeList, &saved, sizeof saved), 0);
  TopTimeList_save();
  EXPECT_EQ(readFile(), file);
}

TEST_F(TopTimeFile, DamagedFilesLoadWhatTheyHold) {
  const std::vector<std::string> names = {"ANNA", FULL, "CARL", "DORA", "EMIL"};
  const std::vector<int32_t> good = {100, 200, 300, 400, 500};
  const Bytes whole = fileBytes(names, good);
  Bytes edited = whole;
  putLe(edited, 108, 250);  // row 2's time changed by hand, its check word not
  Bytes longer = whole;
  longer.insert(longer.end(), {9, 9, 9, 9, 9, 9, 9, 9});
  Bytes halfTime = Bytes(whole.begin(), whole.begin() + 130);  // check word of row 2 cut in half

  const int32_t E = TOPTIME_EMPTY;
  const struct {
    const char* what;
    bool exists;
    Bytes bytes;
    std::vector<int32_t> times;
    int namesRead;  // rows whose name came from the file
  } cases[] = {
      {"missing", false, {}, {E, E, E, E, E}, 0},
      {"empty", true, {}, {E, E, E, E, E}, 0},
      {"names only", true, Bytes(whole.begin(), whole.begin() + 100), {E, E, E, E, E}, 5},
      {"times without check words", true, Bytes(whole.begin(), whole.begin() + 120),
       {E, E, E, E, E}, 5},
      {"two and a half check words", true, halfTime, {100, 200, E, E, E}, 5},
      {"whole", true, whole, good, 5},
      {"longer", true, longer, good, 5},
      {"edited time", true, edited, {100, 200, E, 400, 500}, 5},  // not re-sorted
  };
  for (const auto& c : cases) {
    TopTimeList_reset();
    std::remove(FILE_NAME);
    if (c.exists) writeFile(c.bytes);
    EXPECT_EQ(TopTimeList_load(), 1);
    EXPECT_EQ(times(), c.times) << c.what;
    for (int i = 0; i < 5; ++i) {
      const std::string want = i < c.namesRead ? padded(names[i].substr(0, 20)) : padded("");
      EXPECT_EQ(name(i), want) << c.what << ", row " << i;
    }
  }
}

TEST_F(TopTimeFile, ShortFileFillsOnlyTheBytesItHolds) {
  const Bytes whole = fileBytes({"ANNA", "BERT", "CAROLINE", "DORA", "EMIL"}, {1, 2, 3, 4, 5});
  std::memcpy(topTimeList.names[2], "XXXXXXXXXX", 10);
  writeFile(Bytes(whole.begin(), whole.begin() + 47));
  TopTimeList_load();
  EXPECT_EQ(name(1), padded("BERT"));
  EXPECT_EQ(name(2), padded("CAROLINXXX"));  // bytes 40 to 46 only
  EXPECT_EQ(name(3), padded(""));
}

TEST_F(TopTimeFile, SaveOverwritesOnlyTheFirst140BytesOfALongerFile) {
  Bytes old(150);
  for (size_t i = 0; i < old.size(); ++i) old[i] = (uint8_t)(0xA0 + i % 7);
  writeFile(old);
  TopTimeList_load();
  std::memcpy(topTimeList.names[0], "ZED", 3);
  topTimeList.times[0] = 4242;
  TopTimeList_save();
  const Bytes file = readFile();
  ASSERT_EQ(file.size(), 150u);
  // The names as loaded, "ZED" over the first; the junk times did not check.
  Bytes want = fileBytes({}, {4242, TOPTIME_EMPTY, TOPTIME_EMPTY, TOPTIME_EMPTY, TOPTIME_EMPTY});
  std::memcpy(want.data(), old.data(), 100);
  std::memcpy(want.data(), "ZED", 3);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 140), want);
  EXPECT_EQ(Bytes(file.begin() + 140, file.end()), Bytes(old.begin() + 140, old.end()));
}

// ---- files that are not what they seem, and saves that fail ------------------------------

std::vector<std::string> told;
void tell(const char* text) { told.push_back(text); }

// A coverage build counts what a child process ran only when the child writes its counts
// before it ends without the exit handlers.
extern "C" void __gcov_dump() __attribute__((weak));
[[noreturn]] void endChild(int code) {
  if (__gcov_dump) __gcov_dump();
  _exit(code);
}

const uid_t PLAYER = 65534;  // "nobody"

// Runs `body` in a child process, by default as an ordinary player: as "nobody" when the
// tests run as root, since root reads every file and no file could be unreadable otherwise.
// The child gives back what went wrong as text; a child that hangs is ended by an alarm.
std::string inChild(const std::function<std::string()>& body, bool asPlayer = true) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    close(out[0]);
    std::string result;
    if (asPlayer && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(PLAYER) != 0 || setuid(PLAYER) != 0)) {
      result = "could not become an ordinary user";
    } else {
      alarm(60);
      Sys_setMessageHook(tell);
      result = body();
    }
    endChild(write(out[1], result.data(), result.size()) < 0 ? 2 : 0);
  }
  close(out[1]);
  std::string result;
  char buffer[512];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.append(buffer, (size_t)n);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) result += " [child ended by signal " + std::to_string(WTERMSIG(status)) + "]";
  return result;
}


// Whatever a case left in the file's place (a file, a link, a FIFO, a directory).
void clearPlace() {
  if (std::remove(FILE_NAME) != 0) rmdir(FILE_NAME);
  std::remove("mine.ttt");
}

std::string fileType(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISREG(st.st_mode)) return "file";
  if (S_ISDIR(st.st_mode)) return "directory";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  return "other";
}

// Every kind of thing that can stand in the file's place: start-up never hangs on it and
// reads only a regular file; the save writes only into a regular file of the player's own,
// and tells the player once when it does not.
TEST_F(TopTimeFile, OddFilesAreReadOnlyWhenRegularAndWrittenOnlyWhenThePlayersOwn) {
  const int32_t E = TOPTIME_EMPTY;
  const Bytes mine = fileBytes({"MINE"}, {1111, E, E, E, E});
  const Bytes others = fileBytes({"OTHER"}, {2222, E, E, E, E});
  const bool root = geteuid() == 0;
  if (root) {
    // Another user's file, open for everybody to write: only the game's own rule keeps it.
    (void)Test_writeBytes("other.ttt", others);
    ASSERT_EQ(chmod("other.ttt", 0666), 0);
    ASSERT_EQ(chown(dir.c_str(), PLAYER, PLAYER), 0);
  }
  const std::string report = inChild([&]() {
    const struct {
      const char* what;
      std::function<void()> make;
      int32_t loaded;  // row 0's time after loading
      bool saved;
    } cases[] = {
        {"missing", [] {}, E, true},
        {"own file", [&] { (void)Test_writeBytes(FILE_NAME, mine); }, 1111, true},
        {"link to own file", [&] { (void)Test_writeBytes("mine.ttt", mine); (void)!symlink("mine.ttt", FILE_NAME); },
         1111, true},
        {"fifo", [] { mkfifo(FILE_NAME, 0666); }, E, false},
        {"directory", [] { mkdir(FILE_NAME, 0755); }, E, false},
        {"link to a device", [] { (void)!symlink("/dev/null", FILE_NAME); }, E, false},
        {"dangling link", [] { (void)!symlink("nowhere.ttt", FILE_NAME); }, E, false},
        {"link to another user's file", [] { (void)!symlink("other.ttt", FILE_NAME); }, 2222, false},
        {"write-only", [&] { (void)Test_writeBytes(FILE_NAME, mine); chmod(FILE_NAME, 0222); }, E, false},
    };
    std::string bad;
    for (const auto& c : cases) {
      if (!root && std::string(c.what) == "link to another user's file") continue;
      clearPlace();
      c.make();
      const std::string typeBefore = fileType(FILE_NAME);
      TopTimeList_reset();
      told.clear();
      TopTimeList_load();
      if (topTimeList.times[0] != c.loaded) bad += std::string(c.what) + ": loaded the wrong time; ";
      for (int i = 1; i < 5; ++i) {
        if (topTimeList.times[i] != E) bad += std::string(c.what) + ": a row not empty; ";
      }
      topTimeList.times[0] = 4242;
      TopTimeList_save();
      if (told.size() != (c.saved ? 0u : 1u)) {
        bad += std::string(c.what) + ": told " + std::to_string(told.size()) + " times; ";
      }
      if (fileType(FILE_NAME) != (typeBefore == "missing" ? "file" : typeBefore)) {
        bad += std::string(c.what) + ": the file's place changed its kind; ";
      }
      if (c.saved) {
        uint8_t want[TOPTIME_FILE_BYTES];
        TopTimeList_toBytes(want);
        if (Test_readBytes(FILE_NAME) != Bytes(want, want + TOPTIME_FILE_BYTES)) {
          bad += std::string(c.what) + ": not saved; ";
        }
      }
      if (fileType("nowhere.ttt") != "missing") bad += std::string(c.what) + ": a link's target made; ";
      if (std::string(c.what) == "write-only") {
        chmod(FILE_NAME, 0600);
        if (Test_readBytes(FILE_NAME) != mine) bad += "write-only: overwritten; ";
      }
    }
    clearPlace();
    return bad;
  });
  EXPECT_EQ(report, "");
  if (root) {
    EXPECT_EQ(Test_readBytes("other.ttt"), others) << "another user's file was written";
  }
  std::remove("other.ttt");
}

// Names in the folder other than the ones a test made: the save must leave no stray file.
std::vector<std::string> folder() {
  std::vector<std::string> names;
  if (DIR* d = opendir(".")) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The kernel refuses the write part of the way (a file size limit, which fails like a full
// disk): the file is left exactly as it was, never short, and the player is told.
TEST_F(TopTimeFile, FailedSaveLeavesTheFileAsItWasAndIsTold) {
  Bytes longer(150);
  for (size_t i = 0; i < longer.size(); ++i) longer[i] = (uint8_t)(0x30 + i % 41);
  const struct {
    const char* what;
    bool exists;
    Bytes before;
  } cases[] = {
      {"new file", false, {}},
      {"short file", true, Bytes(longer.begin(), longer.begin() + 60)},
      {"longer file", true, longer},
  };
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.c_str(), PLAYER, PLAYER), 0);
  }
  const std::string report = inChild([&]() {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no file size limit");
    const rlim_t unlimited = limit.rlim_cur;
    std::string bad;
    for (const auto& c : cases) {
      std::remove(FILE_NAME);
      if (c.exists) (void)Test_writeBytes(FILE_NAME, c.before);
      TopTimeList_reset();
      TopTimeList_load();
      topTimeList.times[0] = 4242;
      std::memcpy(topTimeList.names[0], "NEW", 4);  // within the bytes the limit lets through
      told.clear();
      limit.rlim_cur = 100;  // 100 bytes: part of the table fits, not all of it
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no file size limit");
      TopTimeList_save();
      limit.rlim_cur = unlimited;
      setrlimit(RLIMIT_FSIZE, &limit);
      if (told.size() != 1 || told[0].find("not saved") == std::string::npos ||
          told[0].find("File too large") == std::string::npos) {
        bad += std::string(c.what) + ": not told why; ";
      }
      if (c.exists ? Test_readBytes(FILE_NAME) != c.before : fileType(FILE_NAME) != "missing") {
        bad += std::string(c.what) + ": the file changed; ";
      }
      if (folder() != (c.exists ? std::vector<std::string>{FILE_NAME} : std::vector<std::string>{})) {
        bad += std::string(c.what) + ": a stray file is left; ";
      }
    }
    return bad;
  });
  EXPECT_EQ(report, "");
}

// A real full disk: a tiny file system of its own, filled up (needs the right to mount,
// which the tests have when they run as root).
TEST_F(TopTimeFile, FullDiskLeavesNoFileAndIsTold) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const std::string result = inChild(
      [&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("walzenritt-full", ".", "tmpfs", 0, "size=8k") != 0 || chdir(dir.c_str()) != 0) {
          return "skip";
        }
        // Fill it to the last block.
        std::FILE* f = std::fopen("filler", "wb");
        while (f && std::fputc('x', f) != EOF && std::fflush(f) == 0) {
        }
        if (f) std::fclose(f);
        const std::vector<std::string> before = folder();
        TopTimeList_reset();
        TopTimeList_load();
        topTimeList.times[0] = 4242;
        TopTimeList_save();
        std::string bad;
        if (told.size() != 1 || told[0].find("No space left") == std::string::npos) bad += "not told; ";
        if (folder() != before) bad += "a file was left; ";
        return bad;
      },
      false);
  if (result == "skip") GTEST_SKIP() << "no small file system could be mounted here";
  EXPECT_EQ(result, "");
}

// ---- two games, one file ----------------------------------------------------------------------

void swallow(const char*) {}

// A finished game of `seconds` whose player typed `who` and closed the entry, as the
// best-times screen leaves it.
void enterRow(double seconds, const char* who) {
  Sys_setMessageHook(swallow);  // no input devices here: the poll fails quietly
  TopTimeList_insert(seconds);
  Sys_setMessageHook(tell);
  if (entryRow >= TOPTIME_ROWS) return;
  std::memcpy(topTimeList.names[entryRow], who, std::strlen(who));
  entryCursor = TOPTIME_ENTRY_LENGTH;
}

struct Row {
  double seconds;
  const char* name;
};

// A game in a process of its own that loads the file at once and then does what the test
// tells it, one letter at a time: 'e' enters its next row, 's' saves. Its end gives back
// every message it told, one a line.
class Game {
 public:
  explicit Game(std::vector<Row> rows) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(down[1]);
      close(up[0]);
      alarm(60);
      told.clear();
      Sys_setMessageHook(tell);
      TopTimeList_reset();
      TopTimeList_load();
      size_t next = 0;
      char c;
      while (write(up[1], "k", 1) == 1 && read(down[0], &c, 1) == 1 && c != 'q') {
        if (c == 'e' && next < rows.size()) enterRow(rows[next].seconds, rows[next].name), ++next;
        if (c == 's') TopTimeList_save();
      }
      std::string all;
      for (const auto& t : told) all += t + "\n";
      endChild(write(up[1], all.data(), all.size()) < 0 ? 2 : 0);
    }
    close(down[0]);
    close(up[1]);
    toChild = down[1];
    fromChild = up[0];
    awaitReady();
  }
  ~Game() { quit(); }
  void act(char c) {
    if (write(toChild, &c, 1) == 1) awaitReady();
  }
  std::string quit() {
    if (pid <= 0) return "no game";
    act('q');
    std::string said;
    char buffer[512];
    ssize_t n;
    while ((n = read(fromChild, buffer, sizeof buffer)) > 0) said.append(buffer, (size_t)n);
    close(toChild);
    close(fromChild);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return said;
  }

 private:
  void awaitReady() {
    char c;
    if (read(fromChild, &c, 1) != 1) c = 0;
  }
  pid_t pid = -1;
  int toChild = -1, fromChild = -1;
};

const int32_t E = TOPTIME_EMPTY;

// Two games in one folder each enter rows and save, in either order, once or after every
// entry: every row is in the file, placed by the rule of a finished game (a tie goes below
// the row that was there first), none twice, and what follows the 140 bytes stays.
TEST_F(TopTimeFile, TwoGamesInOneFolderKeepEachOthersRows) {
  const Bytes tail = {7, 7, 7};
  Bytes start = fileBytes({"ANNA", "BERT"}, {1000, 3000, E, E, E});
  start.insert(start.end(), tail.begin(), tail.end());
  const struct {
    const char* what;
    std::vector<Row> a, b;
    const char* steps;  // pairs: game (a or b), then what it does
    std::vector<std::string> names;
    std::vector<int32_t> times;
  } cases[] = {
      {"a saves first", {{20.0, "ADA"}}, {{20.0, "BOB"}}, "aebeasbs",
       {"ANNA", "ADA", "BOB", "BERT", ""}, {1000, 2000, 2000, 3000, E}},
      {"b saves first", {{20.0, "ADA"}}, {{20.0, "BOB"}}, "aebebsas",
       {"ANNA", "BOB", "ADA", "BERT", ""}, {1000, 2000, 2000, 3000, E}},
      {"saved at every entry and again at the end", {{20.0, "ADA"}, {5.0, "AL"}}, {{25.0, "BOB"}},
       "aeasbebsaeasbsas", {"AL", "ANNA", "ADA", "BOB", "BERT"}, {500, 1000, 2000, 2500, 3000}},
      {"the slowest falls off", {{1.0, "A1"}, {2.0, "A2"}, {3.0, "A3"}}, {{4.0, "B4"}},
       "aeaeaebebsas", {"A1", "A2", "A3", "B4", "ANNA"}, {100, 200, 300, 400, 1000}},
  };
  for (const auto& c : cases) {
    writeFile(start);
    Game a(c.a), b(c.b);
    for (const char* s = c.steps; *s; s += 2) (s[0] == 'a' ? a : b).act(s[1]);
    EXPECT_EQ(a.quit(), "") << c.what;
    EXPECT_EQ(b.quit(), "") << c.what;
    Bytes want = fileBytes(c.names, c.times);
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(readFile(), want) << c.what;
  }
}

// A game that only showed its title (or whose rows all fell off) leaves alone a file another
// game wrote meanwhile, byte for byte: also when there was no file at its start, and when the
// file is a link into a folder that was filled after it started.
TEST_F(TopTimeFile, AGameThatEnteredNothingLeavesTheFileAsAnotherGameWroteIt) {
  const Bytes full = fileBytes({"A", "B", "C", "D", "E"}, {100, 200, 300, 400, 500});
  const struct {
    const char* what;
    std::function<void()> before;  // the file's place as both games start
    std::vector<Row> rows;         // what the game that saves last entered
  } cases[] = {
      {"file there", [&] { writeFile(full); }, {}},
      {"no file at the start", [] {}, {}},
      {"link to a folder filled later", [] { (void)!symlink("later/toptimelist.ttt", FILE_NAME); }, {}},
      {"a row that fell off", [] {}, {{9.0, "SLOW"}}},
  };
  for (const auto& c : cases) {
    clearPlace();
    c.before();
    Game idle(c.rows), other({{1.0, "FAST"}});
    idle.act('e');
    if (std::string(c.what) == "link to a folder filled later") {
      mkdir("later", 0755);
      (void)Test_writeBytes("later/toptimelist.ttt", full);
    } else if (readFile().empty()) {
      writeFile(full);
    }
    other.act('e');
    other.act('s');
    EXPECT_EQ(other.quit(), "") << c.what;
    const Bytes written = readFile();
    ASSERT_EQ(written.size(), 140u) << c.what;
    idle.act('s');
    EXPECT_EQ(idle.quit(), "") << c.what;
    EXPECT_EQ(readFile(), written) << c.what;
    EXPECT_EQ(fileType(FILE_NAME), std::string(c.what).find("link") != std::string::npos ? "link" : "file") << c.what;
  }
  clearPlace();
  std::remove("later/toptimelist.ttt");
  rmdir("later");
}

// A game started while a link led nowhere saves its row into the file the link leads to
// later (a folder mounted after start), with the rows found there.
TEST_F(TopTimeFile, ALinkThatLedNowhereAtStartGetsTheRowMergedIn) {
  ASSERT_EQ(symlink("later/toptimelist.ttt", FILE_NAME), 0);
  Game game({{15.0, "LATE"}});
  game.act('e');
  mkdir("later", 0755);
  (void)Test_writeBytes("later/toptimelist.ttt", fileBytes({"ANNA", "BERT"}, {1000, 3000, E, E, E}));
  game.act('s');
  EXPECT_EQ(game.quit(), "");
  EXPECT_EQ(fileType(FILE_NAME), "link");
  EXPECT_EQ(Test_readBytes("later/toptimelist.ttt"),
            fileBytes({"ANNA", "LATE", "BERT"}, {1000, 1500, 3000, E, E}));
  std::remove("later/toptimelist.ttt");
  rmdir("later");
}

// Another process holds the file's lock in the middle of its own save: this save waits for
// it, then puts its row into what the other one wrote.
TEST_F(TopTimeFile, ASaveWaitsForTheLockOfAnotherSave) {
  writeFile(fileBytes({"ANNA"}, {1000, E, E, E, E}));
  TopTimeList_load();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open(FILE_NAME, O_RDWR);
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "k", 1) != 1) endChild(1);
    usleep(300 * 1000);
    const Bytes other = fileBytes({"ANNA", "OTTO"}, {1000, 1200, E, E, E});
    endChild(pwrite(fd, other.data(), other.size(), 0) == (ssize_t)other.size() ? 0 : 1);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  told.clear();
  Sys_setMessageHook(tell);
  enterRow(11.0, "ME");
  TopTimeList_save();
  Sys_setMessageHook(nullptr);
  int status = 1;
  waitpid(holder, &status, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(told, std::vector<std::string>{});
  EXPECT_EQ(readFile(), fileBytes({"ANNA", "ME", "OTTO"}, {1000, 1100, 1200, E, E}));
}

// The game is ended while a name is being typed, after another game saved: the entry
// follows its row to its place among the other game's rows, or ends when the row fell off.
// The same when the game shows the stored table first (as a round ends), then saves.
TEST_F(TopTimeFile, AnOpenEntryFollowsItsRowIntoTheOtherGamesTable) {
  const struct {
    const char* what;
    Bytes meanwhile;
    int32_t row, cursor;
    Bytes saved;
  } cases[] = {
      {"moved down", fileBytes({"ANNA", "OTTO"}, {1000, 1500, E, E, E}), 2, 2,
       fileBytes({"ANNA", "OTTO", "AB"}, {1000, 1500, 2000, E, E})},
      {"fell off", fileBytes({"A", "B", "C", "D", "E"}, {1, 2, 3, 4, 5}), TOPTIME_NO_ENTRY,
       TOPTIME_NO_ENTRY, fileBytes({"A", "B", "C", "D", "E"}, {1, 2, 3, 4, 5})},
  };
  Sys_setMessageHook(tell);
  for (const bool refreshed : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(refreshed ? "shown before the save" : "saved at once");
      writeFile(fileBytes({"ANNA"}, {1000, E, E, E, E}));
      TopTimeList_reset();
      TopTimeList_load();
      enterRow(20.0, "AB");
      entryCursor = 2;  // still typing
      writeFile(c.meanwhile);
      told.clear();
      if (refreshed) {
        // The table as stored now, the row put in where it goes; nothing written.
        TopTimeList_refresh();
        EXPECT_EQ(readFile(), c.meanwhile) << c.what;
        EXPECT_EQ(entryRow, c.row) << c.what;
        EXPECT_EQ(entryCursor, c.cursor) << c.what;
        uint8_t shown[TOPTIME_FILE_BYTES];
        TopTimeList_toBytes(shown);
        EXPECT_EQ(Bytes(shown, shown + sizeof shown), c.saved) << c.what;
        EXPECT_EQ(TopTimeList_unsaved(), c.row != TOPTIME_NO_ENTRY) << c.what;
      }
      TopTimeList_save();
      EXPECT_EQ(told, std::vector<std::string>{}) << c.what;
      EXPECT_EQ(readFile(), c.saved) << c.what;
      EXPECT_EQ(entryRow, c.row) << c.what;
      EXPECT_EQ(entryCursor, c.cursor) << c.what;
    }
  }
}

// ---- every failure of the file system, made on purpose -----------------------------------

// Each step of a save fails once: the file is as it was (a new one not there), no
// temporary file is left, the player is told why, and the next save saves the row.
TEST_F(TopTimeFile, EachFailingStepLeavesTheFileAsItWasAndTheNextSaveSaves) {
  Bytes longer(150);
  for (size_t i = 0; i < longer.size(); ++i) longer[i] = (uint8_t)(0x30 + i % 41);
  const Bytes shortFile(longer.begin(), longer.begin() + 60);
  const Bytes whole = fileBytes({"ANNA"}, {1000, E, E, E, E});
  const struct {
    const char* what;
    Bytes before;  // empty: no file
    std::vector<std::pair<int, int>> faults;  // operation, nth
    int error;
    const char* says;
  } cases[] = {
      {"look", whole, {{FILE_OP_LOOK, 1}}, EACCES, "(look up: Permission denied)"},
      {"open", whole, {{FILE_OP_OPEN, 1}}, EACCES, "(open: Permission denied)"},
      {"lock", whole, {{FILE_OP_LOCK, 1}}, ENOLCK, "(lock: No locks available)"},
      {"read", whole, {{FILE_OP_READ, 1}}, EIO, "(read: Input/output error)"},
      {"reserve", shortFile, {{FILE_OP_RESERVE, 1}}, ENOSPC, "(write: No space left on device)"},
      {"write", longer, {{FILE_OP_WRITE, 1}}, EIO, "(write: Input/output error)"},
      {"write of a short file", shortFile, {{FILE_OP_WRITE, 1}}, ENOSPC, "(write: No space left"},
      {"fsync", whole, {{FILE_OP_SYNC, 1}}, EIO, "(fsync: Input/output error)"},
      {"fsync of a short file", shortFile, {{FILE_OP_SYNC, 1}}, EIO, "(fsync: Input/output error)"},
      {"new: write", {}, {{FILE_OP_WRITE, 1}}, ENOSPC, "(create: No space left on device)"},
      {"new: fsync", {}, {{FILE_OP_SYNC, 1}}, EIO, "(create: Input/output error)"},
      {"new: link", {}, {{FILE_OP_LINK, 1}}, EDQUOT, "(create: Disk quota exceeded)"},
      {"new, named: create", {}, {{FILE_OP_TEMPFILE, 1}, {FILE_OP_CREATE, 1}}, EACCES,
       "(create: Permission denied)"},
      {"new, named: write", {}, {{FILE_OP_TEMPFILE, 1}, {FILE_OP_WRITE, 1}}, ENOSPC,
       "(create: No space left on device)"},
      {"new, named: fsync", {}, {{FILE_OP_TEMPFILE, 1}, {FILE_OP_SYNC, 1}}, EIO,
       "(create: Input/output error)"},
      {"new, named: rename", {}, {{FILE_OP_TEMPFILE, 1}, {FILE_OP_LINK, 1}}, EDQUOT,
       "(create: Disk quota exceeded)"},
  };
  Sys_setMessageHook(tell);
  for (const auto& c : cases) {
    clearPlace();
    if (!c.before.empty()) writeFile(c.before);
    TopTimeList_reset();
    TopTimeList_load();
    enterRow(12.0, "NEW");
    told.clear();
    for (const auto& f : c.faults) File_setFault(f.first, f.second, c.error);
    TopTimeList_save();
    for (int op = 0; op < FILE_OP_COUNT; ++op) File_setFault(op, 0, 0);
    EXPECT_EQ(told.size(), 1u) << c.what;
    if (!told.empty()) {
      EXPECT_NE(told[0].find(c.says), std::string::npos) << c.what << ": " << told[0];
    }
    EXPECT_EQ(readFile(), c.before) << c.what;
    EXPECT_EQ(folder(), c.before.empty() ? std::vector<std::string>{} : std::vector<std::string>{FILE_NAME})
        << c.what;
    told.clear();
    TopTimeList_save();
    EXPECT_EQ(told, std::vector<std::string>{}) << c.what;
    const Bytes after = readFile();
    ASSERT_GE(after.size(), 140u) << c.what;
    EXPECT_NE(std::string((const char*)after.data(), 100).find("NEW"), std::string::npos) << c.what;
    if (c.before.size() > 140) {
      EXPECT_EQ(Bytes(after.begin() + 140, after.end()), Bytes(c.before.begin() + 140, c.before.end()))
          << c.what;
    }
  }
  // Without the unnamed temporary file, a new file is still made whole and alone.
  clearPlace();
  TopTimeList_reset();
  TopTimeList_load();
  enterRow(12.0, "NEW");
  File_setFault(FILE_OP_TEMPFILE, 1, EOPNOTSUPP);
  TopTimeList_save();
  File_setFault(FILE_OP_TEMPFILE, 0, 0);
  EXPECT_EQ(folder(), std::vector<std::string>{FILE_NAME});
  EXPECT_EQ(readFile().size(), 140u);
  Sys_setMessageHook(nullptr);
}

// Temporary files of a save that was killed: ours older than a minute go at the next save;
// a fresh one (a save running now), other names and other kinds of file stay.
TEST_F(TopTimeFile, OldTemporaryFilesOfAKilledSaveAreRemoved) {
  const char* const stale[] = {"toptimelist.ttt.Ab12Cd", "toptimelist.ttt.zzzzzz"};
  const char* const kept[] = {"toptimelist.ttt.Fresh1", "toptimelist.ttt.Ab12C", "toptimelist.ttt.Ab12Cd7",
                              "toptimelist.ttt.Ab-2Cd", "other.ttt.Ab12Cd"};
  const struct timespec old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
  for (const char* n : stale) (void)Test_writeBytes(n, {1, 2});
  for (const char* n : kept) (void)Test_writeBytes(n, {1, 2});
  mkdir("toptimelist.ttt.Dir123", 0755);
  for (const char* n : stale) ASSERT_EQ(utimensat(AT_FDCWD, n, old, 0), 0);
  for (const char* n : {"toptimelist.ttt.Ab12C", "toptimelist.ttt.Ab12Cd7", "toptimelist.ttt.Ab-2Cd",
                        "other.ttt.Ab12Cd", "toptimelist.ttt.Dir123"}) {
    ASSERT_EQ(utimensat(AT_FDCWD, n, old, 0), 0);
  }
  TopTimeList_load();
  enterRow(12.0, "NEW");
  TopTimeList_save();
  std::vector<std::string> want(std::begin(kept), std::end(kept));
  want.push_back("toptimelist.ttt");
  want.push_back("toptimelist.ttt.Dir123");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(folder(), want);
  for (const char* n : kept) std::remove(n);
  rmdir("toptimelist.ttt.Dir123");
}

// ---- entering a finished game ---------------------------------------------------------------

class TopTimeInsert : public ::testing::Test {
 protected:
  void SetUp() override {
    TopTimeList_reset();
    Sys_setMessageHook(swallow);  // no input devices here: the poll fails quietly
  }
  void TearDown() override { Sys_setMessageHook(nullptr); }
  static void swallow(const char*) {}
  void setTimes(const std::vector<int32_t>& t) {
    for (int i = 0; i < 5; ++i) topTimeList.times[i] = t[i];
  }
};

TEST_F(TopTimeInsert, NewTimeTakesTheFirstRowItBeats) {
  const int32_t E = TOPTIME_EMPTY;
  const std::vector<int32_t> full = {100, 200, 300, 400, 500};
  const struct {
    const char* what;
    std::vector<int32_t> before;
    double seconds;
    std::vector<int32_t> after;
    int32_t row, cursor;
  } cases[] = {
      {"first game", {E, E, E, E, E}, 12.349, {1234, E, E, E, E}, 0, 0},  // truncated
      {"tie goes below", full, 3.0, {100, 200, 300, 300, 400}, 3, 0},
      {"last row", full, 4.5, {100, 200, 300, 400, 450}, 4, 0},
      {"best", full, 0.5, {50, 100, 200, 300, 400}, 0, 0},
      {"beats none", full, 5.0, full, 100, 100},
      {"clock cap", {E, E, E, E, E}, 9999.0, {999900, E, E, E, E}, 0, 0},
      {"cap against a stored cap", {999900, E, E, E, E}, 9999.0, {999900, 999900, E, E, E}, 1, 0},
      {"ended by F3", {E, E, E, E, E}, 999999.0, {E, E, E, E, E}, 100, 100},
  };
  for (const auto& c : cases) {
    TopTimeList_reset();
    setTimes(c.before);
    entryRow = entryCursor = 7;
    EXPECT_EQ(TopTimeList_insert(c.seconds), 1);
    EXPECT_EQ(times(), c.after) << c.what;
    EXPECT_EQ(entryRow, c.row) << c.what;
    EXPECT_EQ(entryCursor, c.cursor) << c.what;
  }
}

TEST_F(TopTimeInsert, OnlyTheFirstFifteenBytesOfANameMove) {
  // Row j: fifteen capitals, then five small letters, all its own.
  for (int j = 0; j < 5; ++j) {
    std::memset(topTimeList.names[j], 'A' + j, 15);
    std::memset(topTimeList.names[j] + 15, 'a' + j, 5);
    topTimeList.times[j] = 100 * (j + 1);
  }
  TopTimeList_insert(1.5);
  EXPECT_EQ(name(0), std::string(15, 'A') + "aaaaa");
  EXPECT_EQ(name(1), std::string(15, '\0') + "bbbbb");
  EXPECT_EQ(name(2), std::string(15, 'B') + "ccccc");
  EXPECT_EQ(name(3), std::string(15, 'C') + "ddddd");
  EXPECT_EQ(name(4), std::string(15, 'D') + "eeeee");
}

TEST_F(TopTimeInsert, SecondInsertionInTheSameFrameClosesTheEntry) {
  std::memcpy(topTimeList.names[0], "OLD", 3);
  TopTimeList_insert(20.0);
  TopTimeList_insert(999999.0);
  EXPECT_EQ(times(), (std::vector<int32_t>{2000, TOPTIME_EMPTY, TOPTIME_EMPTY, TOPTIME_EMPTY,
                                           TOPTIME_EMPTY}));
  EXPECT_EQ(name(0), padded(""));
  EXPECT_EQ(name(1), padded("OLD"));
  EXPECT_EQ(entryRow, 100);
  EXPECT_EQ(entryCursor, 100);
}

// With a window and input devices: the insertion polls the keys itself, and stops the
// tank's and the crackling sounds while the music plays on.
TEST_F(TopTimeInsert, PollsInputAndStopsTheTankSounds) {
  ASSERT_TRUE(Vid_initVideo());
  ASSERT_TRUE(Vid_createWindow());
  ASSERT_EQ(xxxDInput_init(&liveInput, nullptr), 1);
  Mixer_setRate(22050);
  std::vector<uint8_t> samples(4410, 0x40);
  SoundBuffer* slots[] = {&soundTurret, &soundTracks, &soundCrackle, &soundMusic};
  SoundBuffer saved[4];
  for (int i = 0; i < 4; ++i) {
    saved[i] = *slots[i];
    *slots[i] = Voice_create(1, 22050, 16, samples.data(), (uint32_t)samples.size());
    ASSERT_TRUE(*slots[i]);
    Voice_play(*slots[i], true);
  }

  Input_injectKey(&liveInput, DIK_F3, true);
  Input_injectKey(&liveInput, DIK_R, true);
  Game_enterTime(30.0);
  EXPECT_EQ(input.endRound, 1);
  EXPECT_EQ(input.typedChar, 'R');
  EXPECT_FALSE(Voice_isPlaying(soundTurret));
  EXPECT_FALSE(Voice_isPlaying(soundTracks));
  EXPECT_FALSE(Voice_isPlaying(soundCrackle));
  EXPECT_TRUE(Voice_isPlaying(soundMusic));

  for (int i = 0; i < 4; ++i) {
    Voice_free(*slots[i]);
    *slots[i] = saved[i];
  }
  Input_clearAll(&liveInput);
  Input_release(&liveInput);
  Vid_shutdown();
}


}  // namespace
