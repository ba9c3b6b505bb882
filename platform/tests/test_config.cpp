// The settings file and the remembered window in the XDG folders; SDL's names of keys and
// controller buttons.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/config.h"
#include "platform/pad.h"

namespace {

struct ConfigFixture : ::testing::Test {
  std::string root;
  void SetUp() override {
    char folder[] = "/tmp/walzenritt-config-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root = folder;
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (root + "/state/deep").c_str(), 1);
  }
  void TearDown() override { std::system(("rm -rf " + root).c_str()); }
  static void write(const std::string& path, const std::string& text) {
    std::system(("mkdir -p \"$(dirname " + path + ")\"").c_str());
    std::ofstream(path) << text;
  }
};

TEST(WindowStateText, ReadsBackWhatItWroteAndRefusesADamagedText) {
  for (const WindowState& s : {WindowState{true, 0, 0}, WindowState{false, 1600, 1200},
                               WindowState{true, 1024, 768}}) {
    WindowState back{!s.fullscreen, 1, 1};
    ASSERT_TRUE(WindowState_parse(WindowState_format(s), &back));
    EXPECT_EQ(back.fullscreen, s.fullscreen);
    EXPECT_EQ(back.width, s.width);
    EXPECT_EQ(back.height, s.height);
  }
  const char* damaged[] = {
      "",
      "mode=window\n",                      // no size
      "size=800x600\n",                     // no mode
      "mode=maximised\nsize=800x600\n",     // no such mode
      "mode=window\nsize=800x600x2\n",      // junk after the size
      "mode=window\nsize=100x100\n",        // smaller than the game's smallest window
      "mode=window\nsize=99999x600\n",      // larger than any screen
      "mode=window\nsize=-800x600\n",
      "mode=window\nsize=4294968096x600\n",  // 2^32 + 800: refused, never wrapped to 800
      "mode=window\nsize=800x4294967896\n",
      "mode=window\nsize=+800x600\n",
      "mode=window\nsize=800x 600\n",
      "mode=window\nsize=800x600\nextra\n",
      "\x01\x02\x03 binary garbage",
  };
  for (const char* text : damaged) {
    WindowState s{false, 1234, 567};
    EXPECT_FALSE(WindowState_parse(text, &s)) << text;
    EXPECT_EQ(s.width, 1234) << text;  // left alone
  }
  WindowState s;
  EXPECT_TRUE(WindowState_parse("# a comment\r\nmode=window\r\nsize=800x600\r\n", &s));
  EXPECT_FALSE(s.fullscreen);
}

TEST_F(ConfigFixture, TheWindowFileIsMadeWithItsFoldersAndReadBack) {
  WindowState s;
  EXPECT_FALSE(Config_readWindow(&s));  // nothing yet
  std::string why;
  ASSERT_TRUE(Config_writeWindow(WindowState{false, 1280, 960}, &why)) << why;
  EXPECT_EQ(Config_windowPath(), root + "/state/deep/walzenritt/window");
  ASSERT_TRUE(Config_readWindow(&s));
  EXPECT_FALSE(s.fullscreen);
  EXPECT_EQ(s.width, 1280);
  EXPECT_EQ(s.height, 960);
  // Written again over the old one, nothing left beside it.
  ASSERT_TRUE(Config_writeWindow(WindowState{true, 1280, 960}, &why)) << why;
  ASSERT_TRUE(Config_readWindow(&s));
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(std::system(("test $(ls " + root + "/state/deep/walzenritt | wc -l) = 1").c_str()), 0);
  // A damaged file is no window; a folder in its place neither, and it cannot be written.
  write(Config_windowPath(), "mode=window\nsize=12");
  EXPECT_FALSE(Config_readWindow(&s));
  std::remove(Config_windowPath().c_str());
  mkdir(Config_windowPath().c_str(), 0700);
  EXPECT_FALSE(Config_readWindow(&s));
  EXPECT_FALSE(Config_writeWindow(WindowState{}, &why));
  EXPECT_NE(why.find("window"), std::string::npos) << why;
}

TEST_F(ConfigFixture, TheFoldersFollowTheXdgVariablesOrHome) {
  std::string text, path, why;
  EXPECT_EQ(Config_readSettings(&text, &path, &why), CONFIG_NONE);
  EXPECT_EQ(path, root + "/config/walzenritt/settings.ini");
  write(path, "music_volume = 40\n");
  ASSERT_EQ(Config_readSettings(&text, &path, &why), CONFIG_READ);
  EXPECT_EQ(text, "music_volume = 40\n");
  // A relative or empty variable does not count: the folders under HOME do.
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  setenv("XDG_STATE_HOME", "", 1);
  EXPECT_EQ(Config_readSettings(&text, &path, &why), CONFIG_NONE);
  EXPECT_EQ(path, root + "/home/.config/walzenritt/settings.ini");
  EXPECT_EQ(Config_windowPath(), root + "/home/.local/state/walzenritt/window");
  // A folder where the file should be cannot be read, and says so.
  std::system(("mkdir -p " + path).c_str());
  EXPECT_EQ(Config_readSettings(&text, &path, &why), CONFIG_UNREADABLE);
  EXPECT_FALSE(why.empty());
}

// Whatever stands in the settings file's place that is no regular file is refused by name,
// without hanging on a FIFO nobody writes or reading a device without end; a file longer
// than a settings file can be is refused whole, never read in part.
TEST_F(ConfigFixture, NoFileAndATooLongFileAreRefusedSayingWhat) {
  std::string text, path, why;
  Config_readSettings(&text, &path, &why);
  std::system(("mkdir -p \"$(dirname " + path + ")\"").c_str());
  const struct {
    const char* make;  // a shell command, SETTINGS is the file's place
    const char* said;
  } cases[] = {
      {"mkdir SETTINGS", "a folder"},
      {"mkfifo SETTINGS", "a FIFO"},
      {"ln -s /dev/zero SETTINGS", "a device"},
      {"head -c 1048577 /dev/zero | tr '\\0' a >SETTINGS", "longer than 1 MB"},
  };
  for (const auto& c : cases) {
    std::string command = c.make;
    command.replace(command.find("SETTINGS"), 8, "'" + path + "'");
    ASSERT_EQ(std::system(("rm -rf '" + path + "' && " + command).c_str()), 0) << command;
    why.clear();
    text = "left over";
    EXPECT_EQ(Config_readSettings(&text, &path, &why), CONFIG_UNREADABLE) << c.make;
    EXPECT_NE(why.find(c.said), std::string::npos) << c.make << ": " << why;
  }
  // Exactly 1 MB is still a file the game reads.
  ASSERT_EQ(std::system(("rm -rf '" + path + "' && head -c 1048576 /dev/zero >'" + path + "'").c_str()), 0);
  EXPECT_EQ(Config_readSettings(&text, &path, &why), CONFIG_READ);
  EXPECT_EQ(text.size(), 1048576u);
}

TEST(Names, KeysAndButtonsGoBySdlsNamesInAnyCase) {
  EXPECT_EQ(Config_keyByName("Space"), 44);
  EXPECT_EQ(Config_keyByName("space"), 44);
  EXPECT_EQ(Config_keyByName("Left Ctrl"), 224);
  EXPECT_EQ(Config_keyByName("F"), 9);
  EXPECT_EQ(Config_keyByName("Keypad 8"), 96);
  EXPECT_EQ(Config_keyByName("Spacebar"), 0);
  EXPECT_EQ(Config_keyByName(""), 0);
  EXPECT_EQ(Config_keyName(44), "Space");
  EXPECT_EQ(Config_padButtonByName("a"), PADB_A);
  EXPECT_EQ(Config_padButtonByName("DPUP"), PADB_DPAD_UP);
  EXPECT_EQ(Config_padButtonByName("leftshoulder"), PADB_LEFTSHOULDER);
  EXPECT_EQ(Config_padButtonByName("misc1"), -1);  // a button the game does not read
  EXPECT_EQ(Config_padButtonByName("trigger"), -1);
  EXPECT_EQ(Config_padButtonName(PADB_BACK), "back");
}

}  // namespace
