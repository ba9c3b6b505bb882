// test_board.cpp -- the world board's client: the outbox's rules, requests through the platform's
// HTTP against a small server of the test's own on 127.0.0.1, and the outbox's files
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/board.h"
#include "platform/net.h"
#include "replay/replay.h"
#include "tests/fake_board_server.h"

namespace fs = std::filesystem;

// ------------------------------------------------------------------ the outbox's rules

TEST(BoardRules, EachAnswerKeepsOrLetsGoOfTheRunAsTheTableSays) {
  // Each case gives Board_judge a status, whether the answer carried an id, a Retry-After in
  // seconds and the earlier attempts, then the expected verdict and wait. The waits double from 30
  // seconds per attempt: 0 gives 30, 2 gives 120, 5 gives 960, and 7 would give 3840 but is held
  // to 3600.
  const struct {
    int status;
    bool hasId;
    uint32_t retryAfter;
    int attempts;
    BoardVerdict verdict;
    uint32_t wait;
  } cases[] = {
      {202, true, 0, 0, BOARD_SENT, 0},       // queued
      {200, true, 0, 3, BOARD_SENT, 0},       // the same file again
      {200, false, 0, 0, BOARD_RETRY, 30},    // a page that is no board's (a portal's login)
      {202, false, 0, 1, BOARD_RETRY, 60},
      {400, false, 0, 0, BOARD_REFUSED, 0},   // damaged, not a replay
      {409, false, 0, 0, BOARD_REFUSED, 0},   // other rules
      {413, false, 0, 0, BOARD_REFUSED, 0},   // too large
      {422, false, 0, 0, BOARD_REFUSED, 0},   // unfinished, bad name
      {0, false, 0, 0, BOARD_RETRY, 30},      // no answer
      {0, false, 0, 1, BOARD_RETRY, 60},
      {0, false, 0, 2, BOARD_RETRY, 120},
      {500, false, 0, 5, BOARD_RETRY, 960},
      {502, false, 0, 7, BOARD_RETRY, 3600},  // the longest wait
      {500, false, 0, 400, BOARD_RETRY, 3600},
      {429, false, 600, 0, BOARD_RETRY, 600},     // Retry-After longer than the wait
      {429, false, 5, 2, BOARD_RETRY, 120},       // shorter: the wait stands
      {503, false, 999999, 0, BOARD_RETRY, 86400},  // at most a day
      {500, false, 600, 0, BOARD_RETRY, 30},      // Retry-After counts only with 429 and 503
      {401, false, 0, 0, BOARD_RETRY, 30},        // a key the board does not take
      {404, false, 0, 0, BOARD_RETRY, 30},        // a wrong address in the settings
      {307, false, 0, 0, BOARD_RETRY, 30},        // a redirect a POST does not follow
  };
  // The wait is checked only for retries. The Retry-After rows show that 429 and 503 take the
  // longer of header and wait, held to 86400, while 500 ignores the header.
  for (const auto& c : cases) {
    const BoardJudgement j = Board_judge(c.status, c.hasId, c.retryAfter, c.attempts);
    EXPECT_EQ(j.verdict, c.verdict) << c.status << " after " << c.attempts;
    if (c.verdict == BOARD_RETRY) {
      EXPECT_EQ(j.waitSeconds, c.wait) << c.status << " after " << c.attempts;
    }
  }
}

TEST(BoardRules, AnOutboxFileNameKeepsTriesAndTheNextTryAndRefusesOthers) {
  // The name joins stem, attempts and next try with '~' and ends in .wzr. Parsing it must give
  // back the same three values.
  OutboxEntry e;
  e.stem = "1766000000-0a1b2c3d";
  e.attempts = 4;
  e.nextTry = 1766000480;
  const std::string name = Outbox_fileName(e);
  EXPECT_EQ(name, "1766000000-0a1b2c3d~4~1766000480.wzr");
  OutboxEntry back;
  ASSERT_TRUE(Outbox_parseName(name, &back));
  EXPECT_EQ(back.stem, e.stem);
  EXPECT_EQ(back.attempts, 4);
  EXPECT_EQ(back.nextTry, 1766000480);
  // The refused names cover a .tmp leftover, a name with no counts, an empty stem, a non-numeric
  // count, an empty next try, a path, a space, a missing .wzr and an attempt count too large.
  for (const char* other : {"1766000000-0a1b2c3d~4~1766000480.wzr.tmp", "run.wzr", "~1~2.wzr", "a~b~3.wzr",
                            "a~1~.wzr", "../x~1~2.wzr", "a b~1~2.wzr", "a~1~2", "a~9999999~2.wzr"})
    EXPECT_FALSE(Outbox_parseName(other, &back)) << other;
}

// ------------------------------------------------------------------ requests

static NetAnswer exchange(NetMethod method, const std::string& url, uint32_t timeoutMs = 5000,
                          const std::string& bearer = "", const std::string& body = "") {
  // Builds one request, starts it and blocks on Net_wait for the answer. A failed start is
  // reported with its reason.
  NetRequest r;
  r.method = method;
  r.url = url;
  r.bearer = bearer;
  r.body.assign(body.begin(), body.end());
  r.timeoutMs = timeoutMs;
  std::string why;
  const NetId id = Net_start(r, &why);
  EXPECT_NE(id, 0u) << why;
  return Net_wait(id);
}

TEST(BoardNet, APostCarriesTheBodyAndTheKeyAndBringsTheAnswerBack) {
  FakeServer server;
  // A 429 with Retry-After 17 checks that status, header value and body all come back.
  server.reply(429, "{\"error\":\"rate-limited\"}", "Retry-After: 17\r\n");
  // The body has a zero byte and a 0xff byte, so its length of 9 is given explicitly. The server
  // must see all nine bytes unchanged.
  const std::string body("\0\1replay\xff", 9);
  const NetAnswer a = exchange(NET_POST, server.url() + "/api/v1/runs", 5000, "k3y", body);
  EXPECT_EQ(a.status, 429);
  EXPECT_EQ(a.retryAfter, 17u);
  EXPECT_EQ(a.body, "{\"error\":\"rate-limited\"}");
  EXPECT_GE(a.sent, body.size());
  const FakeServer::Seen s = server.last();
  EXPECT_EQ(s.method, "POST");
  EXPECT_EQ(s.path, "/api/v1/runs");
  EXPECT_EQ(s.body, body);
  EXPECT_NE(s.head.find("Authorization: Bearer k3y\r\n"), std::string::npos) << s.head;
  EXPECT_NE(s.head.find("Content-Type: application/octet-stream"), std::string::npos);
  // With no Expect header, the body follows the head without waiting for a 100 Continue.
  EXPECT_EQ(s.head.find("Expect:"), std::string::npos) << "the body goes at once";

  server.reply(204, "");
  EXPECT_EQ(exchange(NET_DELETE, server.url() + "/api/v1/players/me", 5000, "k3y").status, 204);
  EXPECT_EQ(server.last().method, "DELETE");
}

TEST(BoardNet, NoAnswerGarbageAndASilentServerAreNoAnswerWithinTheTimeout) {
  FakeServer server;
  // Garbage in place of an HTTP answer, and a connection closed without one, both give status 0.
  server.behave(FakeServer::GARBAGE);
  NetAnswer a = exchange(NET_GET, server.url() + "/api/v1/board");
  EXPECT_EQ(a.status, 0);
  EXPECT_FALSE(a.error.empty());

  server.behave(FakeServer::CLOSE);
  a = exchange(NET_GET, server.url() + "/api/v1/board");
  EXPECT_EQ(a.status, 0);

  // A server that holds its answer past a 300 ms timeout gives status 0 and the error "timed out".
  server.behave(FakeServer::HANG);
  a = exchange(NET_POST, server.url() + "/api/v1/runs", 300, "k", "x");
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.error, "timed out");

  // Nothing listens on a closed port.
  const int port = server.port;
  server.behave(FakeServer::ANSWER);
  a = exchange(NET_GET, "http://127.0.0.1:1/");
  EXPECT_EQ(a.status, 0);
  (void)port;
}

TEST(BoardNet, APollNeverWaitsAndACancelledRequestIsGone) {
  FakeServer server;
  server.behave(FakeServer::HANG);
  // The server holds its answer for 1000 ms, well inside the 2000 ms timeout, so only a poll that
  // waits could see it.
  server.holdMs = 1000;
  NetRequest r;
  r.url = server.url() + "/slow";
  r.timeoutMs = 2000;
  std::string why;
  const NetId id = Net_start(r, &why);
  ASSERT_NE(id, 0u);
  NetAnswer a;
  EXPECT_FALSE(Net_poll(id, &a));  // the server holds its answer back
  Net_cancel(id);
  // After Net_cancel, the id yields nothing.
  EXPECT_FALSE(Net_poll(id, &a));
  // An ftp address is refused at start with id 0 and a reason.
  r.url = "ftp://127.0.0.1/";
  EXPECT_EQ(Net_start(r, &why), 0u);
  EXPECT_FALSE(why.empty());
}

TEST(BoardNet, APostFollowsNoRedirectAndAGetFollowsOne) {
  FakeServer elsewhere;
  FakeServer server;
  // The POST gets the 307 back as its answer, and the other server sees no request. The GET below
  // follows its 302 to the other server, which answers 200.
  server.reply(307, "", "Location: " + elsewhere.url() + "/api/v1/runs\r\n");
  NetAnswer a = exchange(NET_POST, server.url() + "/api/v1/runs", 5000, "secret", "replay");
  EXPECT_EQ(a.status, 307);
  EXPECT_EQ(elsewhere.count(), 0u) << "the replay and the key went to another server";
  server.reply(302, "", "Location: " + elsewhere.url() + "/board\r\n");
  elsewhere.reply(200, "{}");
  a = exchange(NET_GET, server.url() + "/board");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(elsewhere.count(), 1u);
}

// A TLS server with a certificate no authority signed (openssl s_server, Debian's openssl):
// its answer is no answer, never taken.
TEST(BoardNet, ACertificateThatDoesNotCheckOutIsRefused) {
  char folder[] = "/tmp/walzenritt-tls-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " + dir +
                           "/key.pem -out " + dir + "/cert.pem >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl";
  int port = 0;
  {
    // Opens a FakeServer only to learn a free port, then closes it at the end of the block so
    // openssl can bind that port.
    FakeServer probe;  // a free port, given back at once
    port = probe.port;
  }
  const pid_t pid = fork();
  // The child silences its output and becomes openssl s_server. If exec fails it exits with 127.
  if (pid == 0) {
    const std::string accept = std::to_string(port), cert = dir + "/cert.pem", key = dir + "/key.pem";
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execlp("openssl", "openssl", "s_server", "-accept", accept.c_str(), "-cert", cert.c_str(), "-key",
           key.c_str(), "-www", "-quiet", (char*)nullptr);
    _exit(127);
  }
  NetAnswer a;
  // Retries every 100 ms, at most 50 times, while the error contains "onnect" (connect or
  // Connect), since s_server needs time to listen. Any other result ends the wait.
  for (int i = 0; i < 50; i++) {  // until it listens
    a = exchange(NET_GET, "https://127.0.0.1:" + std::to_string(port) + "/", 3000);
    if (a.error.find("onnect") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The server is stopped and reaped and the folder removed before the answer is checked.
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  fs::remove_all(dir);
  EXPECT_EQ(a.status, 0);
  EXPECT_NE(a.error.find("certificate"), std::string::npos) << a.error;
}

// ------------------------------------------------------------------ the outbox's files

class BoardOutbox : public ::testing::Test {
 protected:
  // Once per suite, a temporary folder becomes XDG_DATA_HOME, so the board's key, sent file and
  // outbox live under home/walzenritt.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/walzenritt-board-XXXXXX";
    home = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
  }
  static inline std::string home;
  fs::path data() { return fs::path(home) / "walzenritt"; }
  fs::path outbox() { return data() / "outbox"; }
  // Each test starts with an empty outbox. The key and sent files under data() persist between
  // tests.
  void SetUp() override {
    fs::remove_all(outbox());
    fs::create_directories(outbox());
  }
  // A run waiting in the outbox since a while.
  void put(const std::string& stem, int attempts = 0, int64_t next = 0) {
    OutboxEntry e;
    e.stem = stem;
    e.attempts = attempts;
    e.nextTry = next;
    // The content is "replay of " plus the stem, which a test compares with the body the server
    // received.
    std::ofstream(outbox() / Outbox_fileName(e)) << "replay of " << stem;
  }
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(outbox())) names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Passes until the server has seen `requests` requests and the answer has been taken.
  void passUntil(FakeServer& server, size_t requests, int most = 400) {
    // Passes every 10 ms until the server has counted `requests`, at most `most` times. Then 20
    // more passes, about 200 ms, let the answer be taken and the outbox file removed or renamed.
    for (int i = 0; i < most && server.count() < requests; i++) {
      Board_pass();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 0; i < 20; i++) {
      Board_pass();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
};

TEST_F(BoardOutbox, ARunTakenByTheBoardLeavesWithTheKeyKeptPrivate) {
  FakeServer server;
  server.reply(202, "{\"id\": \"5b1f00000000000000000001\", \"status\": \"pending\"}");
  // The address ends in a slash, yet the request path must still be /api/v1/runs.
  Board_configure(server.url() + "/", true);
  put("100-aaaa0001");
  passUntil(server, 1);
  EXPECT_TRUE(files().empty());
  const FakeServer::Seen s = server.last();
  EXPECT_EQ(s.path, "/api/v1/runs");
  EXPECT_EQ(s.body, "replay of 100-aaaa0001");
  std::ifstream keyFile(data() / "board.key");
  std::string key;
  std::getline(keyFile, key);
  // The key is made on the first send: 64 lowercase hex characters, readable by its owner only
  // (0600), and sent as the bearer token.
  ASSERT_EQ(key.size(), 64u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(s.head.find("Authorization: Bearer " + key), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat((data() / "board.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // board.sent keeps the id from the 202 answer.
  std::ifstream sent(data() / "board.sent");
  std::string id;
  std::getline(sent, id);
  EXPECT_EQ(id, "5b1f00000000000000000001");
}

TEST_F(BoardOutbox, NoAnswerAFaultOrAPortalKeepTheRunForLaterAndARefusalLetsItGo) {
  FakeServer server;
  const struct {
    FakeServer::Mode mode;
    int status;
    const char* body;
    bool kept;
  } cases[] = {
      {FakeServer::ANSWER, 500, "{\"error\":\"internal\"}", true},
      {FakeServer::ANSWER, 200, "<html>log in to the network</html>", true},
      {FakeServer::GARBAGE, 0, "", true},
      {FakeServer::CLOSE, 0, "", true},
      {FakeServer::ANSWER, 422, "{\"error\":\"unfinished\",\"reason\":\"no time was reached\"}", false},
  };
  // requests accumulates because the one server counts every request across cases. SetUp is called
  // by hand to empty the outbox before each case.
  size_t requests = 0;
  for (const auto& c : cases) {
    SetUp();
    Board_configure(server.url(), true);
    put("200-bbbb0002", 2);
    server.behave(c.mode);
    // Only ANSWER mode uses a status and body.
    if (c.mode == FakeServer::ANSWER) server.reply(c.status, c.body);
    const int64_t before = (int64_t)std::time(nullptr);
    passUntil(server, ++requests);
    const std::vector<std::string> left = files();
    if (!c.kept) {
      EXPECT_TRUE(left.empty()) << c.status;
      continue;
    }
    ASSERT_EQ(left.size(), 1u) << c.status << " " << c.mode;
    OutboxEntry e;
    ASSERT_TRUE(Outbox_parseName(left[0], &e));
    EXPECT_EQ(e.stem, "200-bbbb0002");
    // The run began with 2 attempts, so this failure makes 3. As in the rules table for 2 earlier
    // attempts, the next try is set 120 seconds later, with 2 seconds of slack for the clock.
    EXPECT_EQ(e.attempts, 3);
    EXPECT_GE(e.nextTry, before + 120);  // the third failure waits two minutes
    EXPECT_LE(e.nextTry, before + 122);
  }
}

TEST_F(BoardOutbox, ARunWhoseTimeHasNotComeWaitsAndNothingGoesWithoutABoardOrWithSubmittingOff) {
  FakeServer server;
  Board_configure(server.url(), true);
  // A next try an hour ahead keeps this run waiting through all 50 passes.
  put("300-cccc0003", 1, (int64_t)std::time(nullptr) + 3600);
  passUntil(server, 1, 50);
  EXPECT_EQ(server.count(), 0u);
  put("301-cccc0004");
  // An empty board address, and then submitting turned off, each keep both runs unsent.
  Board_configure("", true);
  passUntil(server, 1, 50);
  Board_configure(server.url(), false);
  passUntil(server, 1, 50);
  EXPECT_EQ(server.count(), 0u);
  EXPECT_EQ(files().size(), 2u);
}

// The whole way in the game's own code: the bot's finished game, its name typed and Return,
// the row saved with its replay, the replay into the outbox, sent by the passes that follow.
TEST_F(BoardOutbox, ABotsFinishedGameGoesFromItsClosedNameEntryToTheBoard) {
  FakeServer server;
  server.reply(202, "{\"id\": \"00000000000000000000b0b0\", \"status\": \"pending\"}");
  server.route("GET /api/v1/runs/00000000000000000000b0b0 ", 200,
               "{\"id\": \"00000000000000000000b0b0\", \"status\": \"verified\", \"rank\": 17}");
  const fs::path game = fs::path(home) / "game";
  fs::create_directories(game);
  // The game runs in its own folder, so its best-times file and replays land there for the checks
  // below.
  ASSERT_EQ(chdir(game.c_str()), 0);
  ASSERT_TRUE(replay::start());
  Board_configure(server.url(), true);
  replay::Plan plan;
  plan.name = "BOT";
  // With plan.after empty, the plan ends 10 passes after Return on the best-times screen, once the
  // row and its replay are saved.
  replay::playThroughDevices(plan);
  // Board passes run 10 ms apart, at most 500 times, until the POST arrives.
  for (int i = 0; i < 500 && server.count() < 1; i++) {
    Board_pass();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  replay::stop();
  ASSERT_GE(server.count(), 1u);
  const FakeServer::Seen post = server.seen[0];
  EXPECT_EQ(post.method + " " + post.path, "POST /api/v1/runs");
  std::vector<fs::path> replays;
  for (const auto& f : fs::directory_iterator(game / "toptimelist.replays"))
    if (f.path().extension() == ".wzr") replays.push_back(f.path());
  ASSERT_EQ(replays.size(), 1u);
  std::ifstream in(replays[0], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The body sent must equal the only .wzr file in the replays folder.
  EXPECT_EQ(post.body, bytes) << "the file sent is the row's replay";
  // More passes until the outbox is empty, which shows the answer was taken.
  for (int i = 0; i < 50 && !files().empty(); i++) {
    Board_pass();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(files().empty());
  // The board's verdict comes back under the table.
  for (int i = 0; i < 300 && Board_note() != "WORLD RANK 17"; i++) {
    Board_pass();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Board_note(), "WORLD RANK 17");
}
