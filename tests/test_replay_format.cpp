// The replay file's format: what a verification may take on trust and what it refuses. A bot
// game (with a pause) is recorded once through the devices' seam; its file is then read back,
// forged with a matching check (a clock sped up or turned back, a state changed) and verified.
// A file of format 2, written by the build before format 3, stays in tests/data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <string>
#include <vector>

#include "app/replays.h"
#include "besttimes/toptimelist.h"
#include "app/game.h"
#include "game/world.h"
#include "loop_harness.h"
#include "replay/replay.h"
#include "replays/replay_file.h"
#include "replays/replay_store.h"
#include "replays/tape.h"
#include "replays/verify.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readBytes(const std::string& path) {
  const std::string s = harness::readAll(path.c_str());
  return Bytes(s.begin(), s.end());
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The bot's game, paused with P from pass 10 of play for 40 passes: the bytes of its replay.
const Bytes& recordedGame() {
  static Bytes file;
  if (!file.empty()) return file;
  harness::TempDir dir;
  TopTimeList_reset();
  EXPECT_TRUE(replay::start());
  replay::Plan plan;
  plan.after = {DIK_ESCAPE};
  plan.pauseAt = 10;
  plan.pausePasses = 40;
  replay::playThroughDevices(plan);
  replay::stop();
  if (DIR* d = opendir(REPLAY_FOLDER)) {
    while (dirent* e = readdir(d))
      if (std::strstr(e->d_name, ".wzr")) file = readBytes(std::string(REPLAY_FOLDER) + "/" + e->d_name);
    closedir(d);
  }
  EXPECT_FALSE(file.empty()) << "the bot's game left no replay";
  return file;
}

struct Decoded {
  Tape tape;
  ReplayHeader header{};
  char why[300] = "";
  bool ok = false;
};

Decoded decode(const Bytes& bytes) {
  Decoded d;
  d.ok = ReplayFile_decode(bytes.data(), bytes.size(), &d.tape, &d.header, d.why, sizeof d.why);
  return d;
}

// The tape again with each pass through `change` (pass index, the pass, the index among the
// passes with readings), written in `format` with a check that matches: a forgery.
Bytes forged(const Bytes& file, const std::function<void(uint32_t, TapePass*, uint32_t)>& change,
             uint16_t format = REPLAY_FORMAT_VERSION) {
  const Decoded d = decode(file);
  EXPECT_TRUE(d.ok) << d.why;
  Tape out = d.tape;
  out.passes.clear();
  out.passCount = 0;
  TapeReader reader;
  Tape_startReading(&reader, &d.tape);
  TapePass pass;
  char why[200];
  uint32_t last = d.tape.start.startTick, paced = 0;
  for (uint32_t i = 0; i < d.tape.passCount; i++) {
    EXPECT_TRUE(Tape_readPass(&reader, &pass, why, sizeof why)) << why;
    const bool hasReadings = !pass.readings.empty();
    change(i, &pass, paced);
    paced += hasReadings;
    Tape_appendPass(&out, pass, &last);
  }
  Bytes bytes;
  ReplayFile_encodeAs(format, out, d.header, &bytes);
  return bytes;
}

// `walzenritt --verify FILE`: its exit code, and what it printed in `text`.
int verify(const char* path, std::string* text) {
  std::fflush(stdout);
  const int saved = dup(1);
  FILE* out = std::tmpfile();
  dup2(fileno(out), 1);
  const int rc = Replays_verifyFile(path);
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::rewind(out);
  text->clear();
  char buf[512];
  while (std::fgets(buf, sizeof buf, out)) *text += buf;
  std::fclose(out);
  return rc;
}

const std::string kFormat2File = std::string(WALZENRITT_TEST_DATA) + "/format2_bot_paused.wzr";

}  // namespace

// The bot's game is written in format 3: a state every 20 passes, its clock within the pace
// (the bot's clock moves exactly 50 ms a pass), and it writes back byte for byte; as format 2
// it is the same game without states, and both verify.
TEST(ReplayFormat, Format3RoundTripsAndVerifies) {
  const Bytes& good = recordedGame();
  const Decoded d = decode(good);
  ASSERT_TRUE(d.ok) << d.why;
  EXPECT_EQ(d.header.format, 3);
  EXPECT_GT(d.tape.passCount, 100u);
  EXPECT_EQ(d.tape.checkpoints.size(), d.tape.passCount / 20);
  int64_t slack = -99;
  char why[200];
  EXPECT_TRUE(Tape_checkPacing(d.tape, why, sizeof why, &slack)) << why;
  EXPECT_EQ(slack, 0);
  Bytes again;
  ReplayFile_encode(d.tape, d.header, &again);
  EXPECT_EQ(again, good);

  harness::TempDir dir;
  writeBytes("game3.wzr", good);
  Bytes old;
  ReplayFile_encodeAs(2, d.tape, d.header, &old);
  writeBytes("game2.wzr", old);
  const Decoded d2 = decode(old);
  ASSERT_TRUE(d2.ok) << d2.why;
  EXPECT_EQ(d2.header.format, 2);
  EXPECT_TRUE(d2.tape.checkpoints.empty());
  std::string text;
  for (const char* f : {"game3.wzr", "game2.wzr"}) {
    EXPECT_EQ(verify(f, &text), 0) << f << "\n" << text;
    EXPECT_NE(text.find("\nverified\n"), std::string::npos) << text;
  }
}

// A replay written by the build before format 3 (format 2: no states, the check's old offset
// basis) is read, keeps the pace and verifies; changed, its check no longer matches.
TEST(ReplayFormat, AFormat2FileOfTheLastBuildStillVerifies) {
  const Bytes file = readBytes(kFormat2File);
  ASSERT_FALSE(file.empty()) << kFormat2File;
  const Decoded d = decode(file);
  ASSERT_TRUE(d.ok) << d.why;
  EXPECT_EQ(d.header.format, 2);
  EXPECT_EQ(d.tape.hundredths, 865);
  std::string text;
  EXPECT_EQ(verify(kFormat2File.c_str(), &text), 0) << text;
  EXPECT_NE(text.find("time reached:  8.65 s"), std::string::npos) << text;
  // Its check is FNV-1a from the old basis: with FNV's own it does not match.
  const uint64_t check = ReplayFile_check(2, file.data(), file.size() - 8);
  uint64_t stored = 0;
  for (int i = 0; i < 8; i++) stored |= (uint64_t)file[file.size() - 8 + i] << (8 * i);
  EXPECT_EQ(check, stored);
  EXPECT_NE(ReplayFile_check(3, file.data(), file.size() - 8), stored);
}

// Forged clocks with matching checks, in format 3 and in format 2: a clock 49 ms a pass, one
// pass 2 ms ahead of the pace (1 ms is rounding), a reading going back within a pass or against
// the pass before. Each is refused before it plays, with the pass it fails from.
TEST(ReplayFormat, AClockFasterThanThePaceOrGoingBackIsRefused) {
  const Bytes& good = recordedGame();
  const Decoded d = decode(good);
  ASSERT_TRUE(d.ok) << d.why;
  const uint32_t start = d.tape.start.startTick;
  struct Case {
    const char* what;
    std::function<void(uint32_t, TapePass*, uint32_t)> change;
    const char* why;  // "" : taken
  };
  const std::vector<Case> cases = {
      {"49 ms a pass",
       [start](uint32_t, TapePass* p, uint32_t) {
         for (uint32_t& r : p->readings) r = start + (r - start) / 50 * 49 + (r - start) % 50;
       },
       "is refused: its clock runs faster than the game's pace from pass 3"},
      {"pass 100 and on 2 ms early",
       [](uint32_t i, TapePass* p, uint32_t) {
         if (i >= 99)
           for (uint32_t& r : p->readings) r -= 2;
       },
       "is refused: its clock runs faster than the game's pace from pass 100"},
      {"pass 100 and on 1 ms early (rounding)",
       [](uint32_t i, TapePass* p, uint32_t) {
         if (i >= 99)
           for (uint32_t& r : p->readings) r -= 1;
       },
       ""},
      {"the last reading of pass 120 back",
       [](uint32_t i, TapePass* p, uint32_t) {
         if (i == 119) {
           p->readings.push_back(p->readings.back());
           p->readings.front() += 5;
         }
       },
       "is refused: its clock goes back in pass 120"},
      {"pass 130 before pass 129's last reading",
       [](uint32_t i, TapePass* p, uint32_t) {
         if (i == 129)
           for (uint32_t& r : p->readings) r -= 60;
       },
       "is refused: its clock goes back in pass 130"},
      {"the first reading before the start",
       [](uint32_t i, TapePass* p, uint32_t) {
         if (i == 0) p->readings.front() -= 1;
       },
       "is refused: its clock goes back in pass 1"},
  };
  for (uint16_t format : {3, 2}) {
    for (const Case& c : cases) {
      const Decoded f = decode(forged(good, c.change, format));
      if (!c.why[0]) {
        EXPECT_TRUE(f.ok) << c.what << ", format " << format << ": " << f.why;
      } else {
        EXPECT_FALSE(f.ok) << c.what << ", format " << format;
        EXPECT_STREQ(f.why, c.why) << c.what << ", format " << format;
      }
    }
  }
  // The command line refuses it with that reason and never plays it.
  harness::TempDir dir;
  writeBytes("fast.wzr", forged(good, cases[0].change));
  std::string text;
  EXPECT_EQ(verify("fast.wzr", &text), 1);
  EXPECT_EQ(text.find("verified"), std::string::npos) << text;
}

// A state changed in the file (its check made again) is told as the game playing differently
// from the pass after the last state that matched; a file whose states do not fit its passes
// is damaged.
TEST(ReplayFormat, AStateThatDiffersNamesThePasses) {
  const Bytes& good = recordedGame();
  Decoded d = decode(good);
  ASSERT_TRUE(d.ok) << d.why;
  ASSERT_GE(d.tape.checkpoints.size(), 3u);
  harness::TempDir dir;
  Tape tape = d.tape;
  tape.checkpoints[2] ^= 1;  // after pass 60
  Bytes bytes;
  ReplayFile_encode(tape, d.header, &bytes);
  writeBytes("desync.wzr", bytes);
  std::string text;
  EXPECT_EQ(verify("desync.wzr", &text), 1);
  EXPECT_NE(text.find("not verified: the game plays differently from pass 41 (its state after pass "
                      "60 is not the recorded one)"),
            std::string::npos)
      << text;

  tape = d.tape;
  tape.checkpoints.pop_back();
  ReplayFile_encode(tape, d.header, &bytes);
  const Decoded short_ = decode(bytes);
  EXPECT_FALSE(short_.ok);
  EXPECT_STREQ(short_.why, "is damaged (it holds values no game records)");
}

// The numbers docs/replay-format.md gives as its worked example: a reader written from the
// document computes the same.
TEST(ReplayFormat, TheDocumentsWorkedExample) {
  const uint8_t abc[3] = {'a', 'b', 'c'};
  EXPECT_EQ(ReplayFile_check(3, abc, 3), 0xd3185a29b667f950ull);
  EXPECT_EQ(ReplayFile_check(2, abc, 3), 0x30d24005c75db682ull);

  // The state of a game whose every value is 0, with no shell in flight.
  World w;
  for (Vehicle& c : w.cars) c = Vehicle{};
  const uint64_t zero = World_hash(w);
  // And one value moved: the tank's x at -1.
  w.tank.x = -1;
  const uint64_t moved = World_hash(w);
  EXPECT_EQ(zero, 0x027823f00765c823ull);
  EXPECT_EQ(moved, 0xc2e092b139906c9bull);
}

// Names and identities reach a terminal with every control byte and backslash escaped; the
// closed entry's trailing space or underscore goes where a name stands outside the table.
TEST(ReplayFormat, NamesArePrintedWithControlBytesEscaped) {
  const struct {
    const char* text;
    size_t size;
    bool trim;
    const char* shown;
  } cases[] = {
      {"BOT ", 20, false, "BOT "},
      {"BOT ", 20, true, "BOT"},
      {"ANNA_", 20, true, "ANNA"},
      {"A\x1b]0;owned\x07\rB", 20, false, "A\\x1B]0;owned\\x07\\x0DB"},
      {"C:\\x", 20, false, "C:\\x5Cx"},
      {"\xc3\xa4", 20, false, "\\xC3\\xA4"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, false, "ABCDEFGHIJKLMNOPQRST"},
  };
  for (const auto& c : cases) EXPECT_EQ(Verify_printable(c.text, c.size, c.trim), c.shown) << c.text;
}
