// Where --use-data-dir takes the game: the player's data folder, made when missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/sys.h"
#include "tests/loop_harness.h"

namespace {

std::string cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

bool isDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Env {  // sets a variable (or unsets it for null) and puts the old value back
  std::string name;
  bool had;
  std::string old;
  Env(const char* n, const char* value) : name(n) {
    const char* o = std::getenv(n);
    had = o != nullptr;
    if (had) old = o;
    if (value) setenv(n, value, 1);
    else unsetenv(n);
  }
  ~Env() {
    if (had) setenv(name.c_str(), old.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

TEST(DataFolder, IsMadeAndEnteredWhereverXdgDataHomeSendsIt) {
  const struct {
    const char* xdg;       // XDG_DATA_HOME relative to the test folder ("" empty, null unset)
    bool xdgAbsolute;      // prefix the test folder
    const char* expected;  // the folder the game ends up in, below the test folder
  } cases[] = {
      {"data", true, "data/walzenritt"},
      {"deep/er/data", true, "deep/er/data/walzenritt"},
      {nullptr, false, "home/.local/share/walzenritt"},
      {"", false, "home/.local/share/walzenritt"},
      // a relative path is not valid for XDG_DATA_HOME: ignored, and nothing made here
      {"relative/data", false, "home/.local/share/walzenritt"},
      // characters a shell would act on are only characters in a path
      {"we ird/$(touch pwned);`touch pwned2`'\"", true,
       "we ird/$(touch pwned);`touch pwned2`'\"/walzenritt"},
  };
  for (const auto& c : cases) {
    harness::TempDir tmp;
    const std::string xdg = c.xdg ? (c.xdgAbsolute ? tmp.dir + "/" : std::string()) + c.xdg : "";
    Env home("HOME", (tmp.dir + "/home").c_str());
    Env data("XDG_DATA_HOME", c.xdg ? xdg.c_str() : nullptr);
    char why[256] = "";
    ASSERT_TRUE(Sys_enterDataFolder(why, sizeof why)) << (c.xdg ? c.xdg : "(unset)") << ": " << why;
    const std::string want = tmp.dir + "/" + c.expected;
    EXPECT_EQ(cwd(), want);
    struct stat st;
    ASSERT_EQ(stat(want.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << want;
    // the best-times file the game writes lands there
    { std::ofstream("toptimelist.ttt") << "x"; }
    EXPECT_TRUE(std::ifstream(want + "/toptimelist.ttt").good());
    EXPECT_FALSE(isDir(tmp.dir + "/relative"));
    EXPECT_FALSE(std::ifstream(tmp.dir + "/pwned").good());
    EXPECT_FALSE(std::ifstream(tmp.dir + "/pwned2").good());
    // a second start finds the folder there already
    ASSERT_EQ(chdir(tmp.dir.c_str()), 0);
    EXPECT_TRUE(Sys_enterDataFolder(why, sizeof why)) << why;
    EXPECT_EQ(cwd(), want);
  }
}

TEST(DataFolder, ThatCannotBeMadeIsReportedAndTheFolderStays) {
  harness::TempDir tmp;
  { std::ofstream("file") << "x"; }
  const struct {
    const char* home;
    const char* xdg;
  } cases[] = {
      {"/file", nullptr},         // HOME is a file
      {"/home", "/file/data"},    // XDG_DATA_HOME runs through a file
  };
  for (const auto& c : cases) {
    Env home("HOME", (tmp.dir + c.home).c_str());
    const std::string xdg = c.xdg ? tmp.dir + c.xdg : "";
    Env data("XDG_DATA_HOME", c.xdg ? xdg.c_str() : nullptr);
    char why[256] = "";
    EXPECT_FALSE(Sys_enterDataFolder(why, sizeof why)) << c.home;
    EXPECT_NE(std::string(why), "") << c.home;
    EXPECT_EQ(cwd(), tmp.dir);
  }
  // and without HOME and XDG_DATA_HOME there is nowhere to go
  Env home("HOME", nullptr);
  Env data("XDG_DATA_HOME", nullptr);
  char why[256] = "";
  EXPECT_FALSE(Sys_enterDataFolder(why, sizeof why));
  EXPECT_EQ(cwd(), tmp.dir);
}

}  // namespace
