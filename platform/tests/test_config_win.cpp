// test_config_win.cpp -- the settings file and its messages on Windows: what is no file or
// too long refused by name, the messages kept in a log beside the remembered window
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/config.h"
#include "tests/test_bytes.h"

namespace {

// APPDATA and LOCALAPPDATA in a folder of the test's own.
class ConfigWin : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, base), 0u);
    root = std::string(base) + "walzenritt-config-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(root.c_str(), nullptr);
    SetEnvironmentVariableA("APPDATA", (root + "\\roaming").c_str());
    SetEnvironmentVariableA("LOCALAPPDATA", (root + "\\local").c_str());
    CreateDirectoryA((root + "\\roaming").c_str(), nullptr);
    CreateDirectoryA((root + "\\local").c_str(), nullptr);
    CreateDirectoryA((root + "\\roaming\\Walzenritt").c_str(), nullptr);
  }
  void TearDown() override {
    const std::string cmd = "cmd /c rmdir /s /q \"" + root + "\" >NUL 2>NUL";
    std::system(cmd.c_str());
  }
  std::string root;
};

TEST_F(ConfigWin, AFolderOrATooLongFileInTheSettingsPlaceIsRefusedByName) {
  std::string text, path, why;
  EXPECT_EQ(Config_readSettings(&text, &path, &why), CONFIG_NONE);
  ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
  EXPECT_EQ(Config_readSettings(&text, &path, &why), CONFIG_UNREADABLE);
  EXPECT_NE(why.find("a folder"), std::string::npos) << why;
  RemoveDirectoryA(path.c_str());
  ASSERT_TRUE(Test_writeBytes(path.c_str(), std::vector<uint8_t>(CONFIG_MAX_BYTES + 1, '#')));
  EXPECT_EQ(Config_readSettings(&text, &path, &why), CONFIG_UNREADABLE);
  EXPECT_NE(why.find("longer than 1 MB"), std::string::npos) << why;
  ASSERT_TRUE(Test_writeBytes(path.c_str(), std::vector<uint8_t>(CONFIG_MAX_BYTES, '#')));
  EXPECT_EQ(Config_readSettings(&text, &path, &why), CONFIG_READ);
}

// The messages are kept in the log in Windows' line ends (no box: this program's standard
// error goes somewhere); settings that read clean remove it.
TEST_F(ConfigWin, TheMessagesAreKeptInALogThatGoesWhenTheSettingsReadClean) {
  const std::string log = root + "\\local\\Walzenritt\\settings-messages.txt";
  Config_tellSettings("Walzenritt: settings file X, line 1, a: no setting has this name.\n"
                      "Walzenritt: settings file X, line 2, b: no setting has this name.\n");
  const std::vector<uint8_t> kept = Test_readBytes(log.c_str());
  const std::string text(kept.begin(), kept.end());
  EXPECT_EQ(text, "Walzenritt: settings file X, line 1, a: no setting has this name.\r\n"
                  "Walzenritt: settings file X, line 2, b: no setting has this name.\r\n");
  Config_tellSettings("");
  EXPECT_EQ(GetFileAttributesA(log.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
