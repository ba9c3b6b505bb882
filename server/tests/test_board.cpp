// The board's parts on their own: names, keys and hashing, the verifier's child process
// with stand-ins for the verifier, and the queue and the board on a database of the test's
// own (BOARD_TEST_DB, made by boardlib.py with-pg).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "server/board.h"

TEST(Names, OnlyWhatTheNameEntryTypes) {
  const struct {
    const char* name;
    bool ok;
  } cases[] = {
      {"ANNA", true},
      {"", true},
      {"A B", true},
      {"ABCDEFGHIJKLMNO", true},    // 15
      {"ABCDEFGHIJKLMNOP", false},  // 16
      {"anna", false},
      {"ANNA_", false},  // the verifier trims the cursor; one left over is no letter
      {"O'BRIEN", false},
      {"'; DROP TABLE runs;--", false},
      {"A\\x00B", false},  // how the verifier shows a control byte
      {"\xc3\x84RGER", false},
      {"ANNA1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Board_nameOk(c.name), c.ok) << c.name;
}

TEST(Identity, KeysAndIdsAndHashes) {
  EXPECT_TRUE(Board_keyOk(std::string(64, 'a')));
  EXPECT_FALSE(Board_keyOk(std::string(64, 'A')));
  EXPECT_FALSE(Board_keyOk(std::string(63, 'a')));
  EXPECT_FALSE(Board_keyOk(std::string(63, 'a') + "g"));
  // SHA-256 of "abc" (FIPS 180-2's example).
  EXPECT_EQ(Board_hex(Board_sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Board_runId("abc"), "ba7816bf8f01cfea414140de");
  EXPECT_TRUE(Board_runIdOk("ba7816bf8f01cfea414140de"));
  EXPECT_FALSE(Board_runIdOk("ba7816bf8f01cfea414140d"));
  EXPECT_FALSE(Board_runIdOk("BA7816BF8F01CFEA414140DE"));
}

TEST(Text, JsonAndQueries) {
  EXPECT_EQ(Board_json("a\"b\\c\n\x01\x7f\xff"), "\"a\\\"b\\\\c\\u000a\\u0001\\u007f\\ufffd\"");
  std::string v;
  EXPECT_TRUE(Board_query("rules=1&limit=20&around=me", "limit", &v));
  EXPECT_EQ(v, "20");
  EXPECT_TRUE(Board_query("a=%41%2", "a", &v));
  EXPECT_EQ(v, "A%2");
  EXPECT_FALSE(Board_query("limits=3", "limit", &v));
  long n = 0;
  EXPECT_TRUE(Board_int("1000", 1, 1000, &n));
  EXPECT_FALSE(Board_int("1001", 1, 1000, &n));
  EXPECT_FALSE(Board_int("-1", -5, 5, &n));
  EXPECT_FALSE(Board_int("99999999999999999999", 0, 10, &n));
  EXPECT_FALSE(Board_int("", 0, 10, &n));
}

TEST(RateLimits, BurstThenSteady) {
  RateLimit r;
  r.perSecond = 1;
  r.burst = 2;
  EXPECT_EQ(RateLimit_take(&r, "a", 100), 0);
  EXPECT_EQ(RateLimit_take(&r, "a", 100), 0);
  EXPECT_GE(RateLimit_take(&r, "a", 100), 1);
  EXPECT_EQ(RateLimit_take(&r, "b", 100), 0);  // another address has its own
  EXPECT_EQ(RateLimit_take(&r, "a", 101.1), 0);
}

// A stand-in verifier: a shell script in a temporary folder.
static std::string script(const std::string& name, const std::string& body) {
  const std::string path = ::testing::TempDir() + "/" + name;
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
  return path;
}

TEST(Child, ReadsTheAnswerAndBoundsTheChild) {
  BoardOptions o;
  o.cpuSeconds = 1;
  o.wallSeconds = 3;
  o.memoryMegabytes = 64;
  o.verifier = script("echo.sh",
                      "cat >/dev/null\necho outcome=verified\necho code=ok\necho reason=\necho name=ANNA\n"
                      "echo time_hundredths=860\necho rules=1\necho format=2\n");
  ChildVerdict v = Child_verify(o, "bytes", false);
  EXPECT_TRUE(v.finished);
  EXPECT_EQ(v.exitCode, 0);
  EXPECT_EQ(v.outcome, "verified");
  EXPECT_EQ(v.name, "ANNA");
  EXPECT_EQ(v.time, 860);
  EXPECT_EQ(v.rules, 1);
  EXPECT_EQ(v.format, 2);
  // The file arrives on standard input, whole.
  o.verifier = script("size.sh", "echo outcome=ok\necho code=ok\necho time_hundredths=$(wc -c)\nexit 0\n");
  v = Child_verify(o, std::string(65536, 'x'), true);
  EXPECT_TRUE(v.finished);
  EXPECT_EQ(v.time, 65536);
  const struct {
    const char* name;
    const char* body;
  } faults[] = {
      {"spin.sh", "while :; do :; done\n"},                   // the processor limit
      {"sleep.sh", "exec sleep 30\n"},                         // the clock limit
      {"crash.sh", "kill -SEGV $$\n"},                         // a crash
      {"usage.sh", "echo outcome=refused\nexit 2\n"},         // an internal error
      {"silent.sh", "exit 0\n"},                               // no answer
      // The memory limit: without it this would answer.
      {"hog.sh", "exec /usr/bin/python3 -c \"x = bytearray(300 << 20); print('outcome=verified'); print('code=ok')\"\n"},
  };
  for (const auto& f : faults) {
    o.verifier = script(f.name, f.body);
    EXPECT_FALSE(Child_verify(o, "bytes", false).finished) << f.name;
  }
  o.verifier = "/nonexistent/walzenritt-verify";
  EXPECT_FALSE(Child_verify(o, "bytes", false).finished);
}

// ---- the queue and the board on a database

static Store* testStore() {
  static Store* s = nullptr;
  if (!s) {
    const char* db = std::getenv("BOARD_TEST_DB");
    if (!db) return nullptr;
    s = new Store;
    s->conninfo = db;
    Store_migrate(s);
    Store_migrate(s);  // a second start finds nothing to do
  }
  return s;
}

static NewRun run(const std::string& bytes, const std::string& player, long time) {
  NewRun r;
  r.replay = bytes;
  r.sha256 = Board_sha256(bytes);
  r.id = Board_runId(bytes);
  r.keyHash = Board_sha256(player);
  r.name = "P";
  r.rules = 1;
  r.format = 2;
  r.time = time;
  return r;
}

static void clear(Store* s) {
  auto c = Store_connect(s);
  pqxx::work w(*c);
  w.exec("DELETE FROM players");
  w.commit();
}

TEST(Queue, ClaimsAreExclusiveLeasesExpireAttemptsCount) {
  Store* s = testStore();
  if (!s) GTEST_SKIP() << "no database (BOARD_TEST_DB)";
  clear(s);
  std::string status;
  ASSERT_TRUE(Store_addRun(s, run("one", "p1", 900), &status));
  ASSERT_TRUE(Store_addRun(s, run("two", "p2", 800), &status));
  EXPECT_FALSE(Store_addRun(s, run("one", "p3", 900), &status));  // the same file
  EXPECT_EQ(status, "pending");
  EXPECT_EQ(Store_queueLength(s), 2);
  auto a = Store_connect(s), b = Store_connect(s), c = Store_connect(s);
  Claim ca, cb, cc;
  ASSERT_TRUE(Store_claim(*a, "A", 1, &ca));
  ASSERT_TRUE(Store_claim(*b, "B", 30, &cb));
  EXPECT_NE(ca.runId, cb.runId);
  EXPECT_FALSE(Store_claim(*c, "C", 30, &cc));  // both leased
  EXPECT_EQ(ca.attempts, 1);
  EXPECT_EQ(ca.replay, ca.runId == Board_runId("one") ? "one" : "two");
  // A's lease runs out: C takes the run, and A's late verdict is not written.
  sleep(2);
  EXPECT_EQ(Store_reap(*c), 1);
  ASSERT_TRUE(Store_claim(*c, "C", 30, &cc));
  EXPECT_EQ(cc.runId, ca.runId);
  EXPECT_EQ(cc.attempts, 2);
  EXPECT_FALSE(Store_finish(*a, ca, "A", true, ""));
  // C gives it back (its verifier did not finish); it is claimed again, a third attempt.
  Store_release(*c, cc, "C");
  ASSERT_TRUE(Store_claim(*a, "A", 30, &ca));
  EXPECT_EQ(ca.attempts, 3);
  EXPECT_TRUE(Store_finish(*a, ca, "A", false, "could not be verified"));
  EXPECT_TRUE(Store_finish(*b, cb, "B", true, ""));
  EXPECT_EQ(Store_queueLength(s), 0);
  const std::string refused = Store_runJson(s, ca.runId);
  EXPECT_NE(refused.find("\"status\": \"refused\""), std::string::npos) << refused;
  EXPECT_NE(refused.find("\"reason\": \"could not be verified\""), std::string::npos) << refused;
  EXPECT_NE(refused.find("\"rank\": null"), std::string::npos) << refused;
}

// Adds and verifies a run at once.
static void listed(Store* s, const std::string& bytes, const std::string& player, long time) {
  std::string status;
  ASSERT_TRUE(Store_addRun(s, run(bytes, player, time), &status));
  auto c = Store_connect(s);
  Claim claim;
  ASSERT_TRUE(Store_claim(*c, "W", 30, &claim));
  ASSERT_TRUE(Store_finish(*c, claim, "W", true, ""));
}

TEST(Board, BestRunPerPlayerTiesByEarlierVerification) {
  Store* s = testStore();
  if (!s) GTEST_SKIP() << "no database (BOARD_TEST_DB)";
  clear(s);
  listed(s, "a-slow", "anna", 1200);
  listed(s, "b-tie", "bert", 1000);
  listed(s, "a-fast", "anna", 900);
  listed(s, "c-tie", "carl", 1000);  // equal to bert, verified later
  listed(s, "a-slower", "anna", 1300);
  listed(s, "a-equal", "anna", 900);  // equal to anna's best: the earlier stays
  const std::string board = Store_boardJson(s, 1, 10, nullptr);
  const size_t a = board.find(Board_runId("a-fast")), b = board.find(Board_runId("b-tie")),
               c = board.find(Board_runId("c-tie"));
  ASSERT_NE(a, std::string::npos) << board;
  EXPECT_TRUE(a < b && b < c) << board;
  for (const char* gone : {"a-slow", "a-slower", "a-equal"})
    EXPECT_EQ(board.find(Board_runId(gone)), std::string::npos) << gone << board;
  EXPECT_NE(Store_runJson(s, Board_runId("c-tie")).find("\"rank\": 3"), std::string::npos);
  const std::string key = Board_sha256("carl");
  const std::string around = Store_boardJson(s, 1, 1, &key);
  EXPECT_NE(around.find("{\"own\": true, \"rank\": 3"), std::string::npos) << around;
  EXPECT_NE(around.find("{\"own\": false, \"rank\": 1"), std::string::npos) << around;
  Store_deletePlayer(s, Board_sha256("anna"));
  EXPECT_EQ(Store_boardJson(s, 1, 10, nullptr).find(Board_runId("a-fast")), std::string::npos);
  EXPECT_EQ(Store_runJson(s, Board_runId("a-slow")), "");
  EXPECT_NE(Store_runJson(s, Board_runId("b-tie")).find("\"rank\": 1"), std::string::npos);
}
