// Screenshots: the folder they go to, names that never replace a file, and the PNG of the
// picture on screen at the moment of the key press, in the colours the renderer shows.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include "gfx/display.h"
#include "app/game.h"
#include "game/clock.h"
#include "input/devices.h"
#include "input/input.h"
#include "platform/file.h"
#include "platform/in.h"
#include "platform/shot.h"

namespace fs = std::filesystem;

namespace {

const char* const kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR", "XDG_DATA_HOME"};

// A temporary home of its own for each test; the variables the folder is found by are put
// back afterwards.
struct ShotFixture : ::testing::Test {
  std::string root;
  std::vector<std::pair<std::string, std::string>> saved;
  void SetUp() override {
    // mkdtemp fills in the six X characters in place, so the pattern must be a writable array and
    // not a string literal; on failure it returns null and the assertion stops SetUp before root
    // is set.
    char pattern[] = "/tmp/walzenritt-shot-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    // Each variable that the folder lookup reads is cleared, so the host's own values never reach
    // a case; only those that were set are remembered for TearDown.
    for (const char* v : kVariables) {
      if (const char* value = std::getenv(v)) saved.emplace_back(v, value);
      unsetenv(v);
    }
  }
  void TearDown() override {
    for (const char* v : kVariables) unsetenv(v);
    // All four are unset first and then only the saved ones are put back, so a variable that was
    // unset before the test is unset again afterwards.
    for (const auto& s : saved) setenv(s.first.c_str(), s.second.c_str(), 1);
    // This removes every per-case home and every screenshot that the test made under root.
    fs::remove_all(root);
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // The names are sorted so that two listings of one folder compare equal whatever order the
  // directory iterator gives, as the before and after check needs.
  static std::vector<std::string> files(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// "%T" stands for the test's home in every string.
std::string at(const std::string& home, std::string text) {
  // The search starts again from the front after each replacement, so every %T is replaced:
  // at("/tmp/x/3", "%T/env") gives "/tmp/x/3/env".
  for (size_t i; (i = text.find("%T")) != std::string::npos;) text.replace(i, 2, home);
  return text;
}

TEST_F(ShotFixture, TheFolderIsThePicturesFolderTheDesktopNamesElsePicturesElseTheDataFolder) {
  const struct {
    const char* what;
    const char* userDirs;     // user-dirs.dirs; null: none; "/": a folder in its place
    const char* environment;  // XDG_PICTURES_DIR
    const char* configHome;   // XDG_CONFIG_HOME
    const char* dataHome;     // XDG_DATA_HOME
    // These folders are made under the home before the lookup; the data-folder cases list none, so
    // their expected folder must be created by Shot_folder itself, as the is_directory check
    // requires.
    std::vector<std::string> folders;
    const char* expected;
  } cases[] = {
      {"the environment wins", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "%T/env", nullptr, nullptr,
       {"env", "Bilder", "Pictures"}, "%T/env"},
      {"a missing folder of the environment", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "%T/gone", nullptr,
       nullptr, {"Bilder", "Pictures"}, "%T/Bilder"},
      {"$HOME, quotes and a backslash",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\" \\$1\"\n",
       nullptr, nullptr, nullptr, {"Desktop", "My \"Shots\" $1", "Pictures"}, "%T/My \"Shots\" $1"},
      {"an absolute path, a comment after it", "  XDG_PICTURES_DIR=\"%T/abs\"  # mine\r\n", nullptr,
       nullptr, nullptr, {"abs", "Pictures"}, "%T/abs"},
      {"the last line counts", "XDG_PICTURES_DIR=\"$HOME/one\"\nXDG_PICTURES_DIR=\"$HOME/two\"\n",
       nullptr, nullptr, nullptr, {"one", "two"}, "%T/two"},
      {"user-dirs.dirs in XDG_CONFIG_HOME", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", nullptr, "%T/cfg",
       nullptr, {"cfg", "Bilder"}, "%T/Bilder"},
      {"a folder that is not there", "XDG_PICTURES_DIR=\"$HOME/gone\"\n", nullptr, nullptr, nullptr,
       {"Pictures"}, "%T/Pictures"},
      // What a shell would expand, run or join is never read as a folder.
      {"a command", "XDG_PICTURES_DIR=\"$(mkdir %T/ran)\"\n", nullptr, nullptr, nullptr,
       {"Pictures"}, "%T/Pictures"},
      {"backquotes", "XDG_PICTURES_DIR=\"`mkdir %T/ran`\"\n", nullptr, nullptr, nullptr,
       {"Pictures"}, "%T/Pictures"},
      {"another variable", "XDG_PICTURES_DIR=\"$HOMEX/Bilder\"\n", nullptr, nullptr, nullptr,
       {"Bilder", "Pictures"}, "%T/Pictures"},
      {"braces", "XDG_PICTURES_DIR=\"${HOME}/Bilder\"\n", nullptr, nullptr, nullptr,
       {"Bilder", "Pictures"}, "%T/Pictures"},
      {"no quotes", "XDG_PICTURES_DIR=$HOME/Bilder\n", nullptr, nullptr, nullptr,
       {"Bilder", "Pictures"}, "%T/Pictures"},
      {"text after the quotes", "XDG_PICTURES_DIR=\"$HOME/Bil\"der\n", nullptr, nullptr, nullptr,
       {"Bilder", "Pictures"}, "%T/Pictures"},
      {"never closed", "XDG_PICTURES_DIR=\"$HOME/Bilder\n", nullptr, nullptr, nullptr,
       {"Bilder", "Pictures"}, "%T/Pictures"},
      {"a relative path", "XDG_PICTURES_DIR=\"Bilder\"\n", nullptr, nullptr, nullptr,
       {"Bilder", "Pictures"}, "%T/Pictures"},
      {"unreadable user-dirs.dirs, no Pictures", "/", nullptr, nullptr, "%T/data", {},
       "%T/data/walzenritt"},
      {"nothing at all", nullptr, nullptr, nullptr, nullptr, {}, "%T/.local/share/walzenritt"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own numbered home (root/1, root/2, ...), so folders from one case cannot
    // satisfy the next.
    const std::string home = root + "/" + std::to_string(++n);
    // create_directories returns true only when it made something, which shows the home is fresh;
    // .config is where user-dirs.dirs goes unless XDG_CONFIG_HOME names another place.
    ASSERT_TRUE(fs::create_directories(home + "/.config"));
    setenv("HOME", home.c_str(), 1);
    // The previous case may have set these three, so they are cleared before this case sets its
    // own.
    unsetenv("XDG_PICTURES_DIR");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    if (c.environment) setenv("XDG_PICTURES_DIR", at(home, c.environment).c_str(), 1);
    if (c.configHome) setenv("XDG_CONFIG_HOME", at(home, c.configHome).c_str(), 1);
    if (c.dataHome) setenv("XDG_DATA_HOME", at(home, c.dataHome).c_str(), 1);
    for (const std::string& f : c.folders) fs::create_directories(home + "/" + f);
    // The file lives under XDG_CONFIG_HOME when the case gives one, else under HOME/.config, the
    // same place the lookup must search.
    const std::string userDirs = (c.configHome ? at(home, c.configHome) : home + "/.config") + "/user-dirs.dirs";
    // A directory at the file's path makes the file exist but fail to read as text.
    if (c.userDirs && std::string(c.userDirs) == "/") fs::create_directories(userDirs);
    else if (c.userDirs) write(userDirs, at(home, c.userDirs));
    EXPECT_EQ(Shot_folder(), at(home, c.expected));
    EXPECT_TRUE(fs::is_directory(at(home, c.expected)));
    // The command and backquote cases would create %T/ran if their value were run by a shell; this
    // is checked after every case.
    EXPECT_FALSE(fs::exists(home + "/ran"));
  }
  // Without a home folder or a data folder there is none.
  unsetenv("HOME");
  unsetenv("XDG_DATA_HOME");
  // With HOME and XDG_DATA_HOME both gone, no fallback path can be built, and an empty string is
  // the answer.
  EXPECT_EQ(Shot_folder(), "");
}

TEST_F(ShotFixture, ATakenNameGetsTheNextNumberAndNoFileIsReplacedOrLeftHalfWritten) {
  write(root + "/walzenritt-S.png", "first");
  write(root + "/walzenritt-S-2.png", "second");
  std::string written;
  // The taken names are the base name and -2, so the first free one is -3; 3 is the byte length of
  // "new".
  ASSERT_EQ(Shot_writeNew(root.c_str(), "S", "new", 3, &written), 0);
  EXPECT_EQ(written, root + "/walzenritt-S-3.png");
  EXPECT_EQ(read(written), "new");
  EXPECT_EQ(read(root + "/walzenritt-S.png"), "first");
  EXPECT_EQ(read(root + "/walzenritt-S-2.png"), "second");

  // A write that fails (a full disk) leaves no file; a missing folder is told.
  const std::vector<std::string> before = files(root);
  // A write fault reporting ENOSPC is armed here, and the call with 0, 0 turns it off again before
  // the listing is compared.
  File_setFault(FILE_OP_WRITE, 1, ENOSPC);
  EXPECT_EQ(Shot_writeNew(root.c_str(), "S", "new", 3, &written), ENOSPC);
  File_setFault(FILE_OP_WRITE, 0, 0);
  // An unchanged listing shows that neither the target file nor any temporary file stayed behind
  // after the failed write.
  EXPECT_EQ(files(root), before);
  // Only a nonzero result is required for a missing folder; the exact error code is not fixed.
  EXPECT_NE(Shot_writeNew((root + "/gone").c_str(), "S", "new", 3, &written), 0);
}

// The picture as SDL's renderer puts it on a 32-bit screen, 1:1: what the player sees.
std::vector<uint8_t> rendered(Surface* s) {
  uint16_t* pixels = nullptr;
  int pitch = 0;
  EXPECT_EQ(Surface_lockPixels(s, &pixels, &pitch), 0);
  // The screen is RGBA32, whose bytes lie in memory as R, G, B, A, so the loop below takes bytes 0
  // to 2 of each pixel and skips alpha.
  SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(screen);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, 800, 600);
  // UpdateTexture copies the locked pixels into the texture, so the surface can be unlocked before
  // the copy is drawn.
  SDL_UpdateTexture(t, nullptr, pixels, pitch);
  Surface_unlockPixels(s);
  SDL_RenderCopy(r, t, nullptr, nullptr);
  SDL_RenderPresent(r);
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 600; y++)
    for (int x = 0; x < 800; x++)
      for (int c = 0; c < 3; c++) rgb.push_back(((uint8_t*)screen->pixels)[y * screen->pitch + x * 4 + c]);
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(screen);
  return rgb;
}

struct ShotGameFixture : ShotFixture {
  void SetUp() override {
    ShotFixture::SetUp();
    // The event system comes up first, then the display and the input that read from it; pointing
    // XDG_PICTURES_DIR at root makes the screenshots land in the folder the tests list.
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    ASSERT_EQ(xxxDDraw_init(16), 1);
    ASSERT_EQ(xxxDInput_init(&liveInput, nullptr), 1);
    setenv("XDG_PICTURES_DIR", root.c_str(), 1);
  }
  void TearDown() override {
    Shot_finish();
    Input_release(&liveInput);
    Display_release();
    SDL_Quit();
    ShotFixture::TearDown();
  }
  static void pressF12() {
    // Both the press and the release are queued before a single pump, so one pump sees a full F12
    // stroke.
    for (bool down : {true, false}) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = SDL_SCANCODE_F12;
      ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    Input_pump(&liveInput);
  }
};

TEST_F(ShotGameFixture, F12WritesThePictureOnScreenAtThePressAsAPngAndIsNoOtherKey) {
  // Every 16-bit value, in rows that do not repeat.
  uint16_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_EQ(Surface_lockPixels(backBuffer, &pixels, &pitch), 0);
  for (int y = 0; y < 600; y++)
    for (int x = 0; x < 800; x++) pixels[y * (pitch / 2) + x] = (uint16_t)(y * 800 + x * 7);
  Surface_unlockPixels(backBuffer);
  Display_flip();
  // The reference is taken from the shown surface after the flip, through the same renderer path
  // the window uses.
  const std::vector<uint8_t> seen = rendered(primarySurface);
  // This first call consumes any press already pending, so the check after F12 sees only what F12
  // itself caused.
  Input_anyPress(&liveInput);
  pressF12();
  EXPECT_FALSE(Input_anyPress(&liveInput));  // no end picture or replay ends by it
  // The next frame, drawn at once, is not what the file shows.
  Puffer_leeren(backBuffer, 0x42);
  Display_flip();
  Shot_finish();

  const std::vector<std::string> names = files(root);
  ASSERT_EQ(names.size(), 1u);
  // walzenritt-YYYY-MM-DD_HH-MM-SS.png, 9 standing for a digit.
  const std::string form = "walzenritt-9999-99-99_99-99-99.png";
  bool named = names[0].size() == form.size();
  for (size_t i = 0; named && i < form.size(); i++)
    named = form[i] == '9' ? std::isdigit((unsigned char)names[0][i]) != 0 : form[i] == names[0][i];
  EXPECT_TRUE(named) << names[0];
  const std::string png = read(root + "/" + names[0]);
  int w = 0, h = 0, channels = 0;
  // Three channels are forced on output, while channels reports the file's own count, so 3 there
  // means the PNG stores no alpha.
  stbi_uc* decoded = stbi_load_from_memory((const stbi_uc*)png.data(), (int)png.size(), &w, &h, &channels, 3);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(channels, 3);  // no alpha channel
  size_t differing = 0;
  // This counts differing bytes, so one wrong channel anywhere fails the test with the number of
  // bad bytes.
  for (size_t i = 0; i < seen.size(); i++) differing += decoded[i] != seen[i];
  stbi_image_free(decoded);
  EXPECT_EQ(differing, 0u);

  // F12 fed from a recording (a replay watched or verified) takes none.
  InEvent e{};
  e.type = IN_KEY;
  e.code = SDL_SCANCODE_F12;
  e.down = true;
  // Key events fed this way come from a recording rather than from SDL's queue.
  Input_feed(&liveInput, e);
  e.down = false;
  Input_feed(&liveInput, e);
  Shot_finish();
  // The count stays at one file because the fed F12 took no screenshot.
  EXPECT_EQ(files(root).size(), 1u);
}

TEST_F(ShotGameFixture, ThreePressesInARowMakeThreeFilesAndNoneIsLost) {
  Puffer_leeren(backBuffer, 0x1234);
  Display_flip();
  // Three presses within one second share a timestamp name; three files show that none of them
  // replaced another.
  for (int i = 0; i < 3; i++) pressF12();
  Shot_finish();
  const std::vector<std::string> names = files(root);
  ASSERT_EQ(names.size(), 3u);
  // Bytes 1 to 3 of every PNG signature are the ASCII letters PNG.
  for (const std::string& name : names) EXPECT_EQ(read(root + "/" + name).substr(1, 3), "PNG");
}

}  // namespace
