// main.cpp -- the program's entry point and its few options
#include <cstdio>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/board.h"
#include "app/game.h"
#ifdef __EMSCRIPTEN__
#include "app/music_web.h"
#endif
#include "app/replays.h"
#include "replays/replay_file.h"
#include "platform/config.h"
#include "platform/session.h"
#include "platform/sys.h"
#include "platform/vid.h"
#include "settings/settings.h"

// The player's settings file, where there is one; each line it cannot take is told (the first
// 20, then how many more), and its setting keeps its default. The game never writes the file.
static Settings loadSettings() {
  std::string text, path, why;
  const ConfigRead read = Config_readSettings(&text, &path, &why);
  if (read == CONFIG_UNREADABLE)
    Config_tellSettings("Walzenritt: cannot read the settings file " + path + " (" + why +
                        "); the defaults are used.\n");
  if (read == CONFIG_NONE) Config_tellSettings("");
  if (read != CONFIG_READ) return Settings();
  std::vector<std::string> messages;
  const Settings settings = Settings_parse(text, &messages);
  std::string told;
  for (const std::string& m : Settings_shownMessages(messages))
    told += "Walzenritt: settings file " + path + ", " + m + ".\n";
  Config_tellSettings(told);
  Game_applySettings(settings);
  return settings;
}

// The window opens as the game was left last time: full screen, or a window of that size.
static void restoreWindow() {
  WindowState state;
  if (Config_readWindow(&state)) Vid_setStartWindow(state.fullscreen, state.width, state.height);
}

static void rememberWindow() {
  WindowState state;
  if (!Vid_lastWindow(&state.fullscreen, &state.width, &state.height)) return;
  std::string why;
  if (!Config_writeWindow(state, &why))
    std::fprintf(stderr, "Walzenritt: the window is not remembered: %s\n", why.c_str());
}

// Plays a replay file in the window and quits: the best-times file stays as it is.
static int playFile(const char* path) {
  Tape tape;
  ReplayHeader header;
  if (!Replays_loadFile(path, &tape, &header)) return 1;
  Game_replayOnly(true);
  const int started = Game_open(nullptr);
  if (started < 0) return 1;
  int rc = 1;
  if (started && !quitRequested) rc = Replays_watch(tape, header.name) ? 0 : 1;
  quitRequested = 1;
  Game_close();
  Game_replayOnly(false);
  return rc;
}

static void usage(std::FILE* to) {
  std::fputs(
      "Usage: walzenritt [--use-data-dir] [--play FILE | --verify FILE | --export-replay N DIR]\n"
      "  --use-data-dir        keep the best times in $XDG_DATA_HOME/walzenritt\n"
      "                        (~/.local/share/walzenritt) instead of the current directory\n"
      "  --play FILE           play a replay file in the window, then quit\n"
      "  --verify FILE         re-run a replay file without window or sound and tell whether\n"
      "                        it reaches its recorded time (exit code 0 only then)\n"
      "  --export-replay N DIR copy the replay of best time N (1-5) into DIR as one file\n"
      "  --submit FILE         send a replay file to the world board, print the answer\n"
      "  --board               print the world board's top ten and your own row\n"
      "  --board-forget        delete your runs from the world board, then your player key\n"
      "  --help                show this help\n"
      "  --version             show the version\n",
      to);
}

// The row of --export-replay: 1 to 5 written as a number, else 0.
static int rowNumber(const char* text) {
  if (!text[0] || std::strlen(text) > 2) return 0;
  for (const char* c = text; *c; c++)
    if (*c < '0' || *c > '9') return 0;
  const int row = std::atoi(text);
  return row >= 1 && row <= 5 ? row : 0;
}

// An option given without the values it needs.
static int missing(const char* option, const char* needs) {
  std::fprintf(stderr, "walzenritt: %s needs %s\n", option, needs);
  usage(stderr);
  return 2;
}

int main(int argc, char** argv) {
  bool dataDir = false;
  const char* play = nullptr;
  const char* verify = nullptr;
  const char* exportRow = nullptr;
  const char* exportTo = nullptr;
  const char* submit = nullptr;        // world board: --submit FILE
  const char* boardCommand = nullptr;  // world board: --board, --board-forget
  for (int i = 1; i < argc; ++i) {
    const bool playing = std::strcmp(argv[i], "--play") == 0;
    if (std::strcmp(argv[i], "--use-data-dir") == 0) {
      dataDir = true;
    } else if (playing || std::strcmp(argv[i], "--verify") == 0) {
      if (i + 1 >= argc || !argv[i + 1][0]) return missing(argv[i], "a replay FILE");
      (playing ? play : verify) = argv[++i];
    } else if (std::strcmp(argv[i], "--export-replay") == 0) {
      if (i + 2 >= argc) return missing(argv[i], "a row N (1 to 5) and a folder DIR");
      exportRow = argv[++i];
      exportTo = argv[++i];
    } else if (std::strcmp(argv[i], "--submit") == 0) {  // world board
      if (i + 1 >= argc || !argv[i + 1][0]) return missing(argv[i], "a replay FILE");
      submit = argv[++i];
    } else if (std::strcmp(argv[i], "--board") == 0 || std::strcmp(argv[i], "--board-forget") == 0) {
      boardCommand = argv[i];
    } else if (std::strcmp(argv[i], "--help") == 0) {
      usage(stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("walzenritt %s\n", WALZENRITT_VERSION);
      return 0;
    } else {
      std::fprintf(stderr, "walzenritt: unknown option '%s'\n", argv[i]);
      usage(stderr);
      return 2;
    }
  }
  if ((play != nullptr) + (verify != nullptr) + (exportRow != nullptr) > 1) {
    std::fprintf(stderr, "walzenritt: --play, --verify and --export-replay go one at a time\n");
    return 2;
  }
  // A replay file is named from where the program started, before any change of folder.
  if (!verify && !exportRow) {
    const Settings settings = loadSettings();
    Board_configure(settings.board, settings.boardSubmit);
    if (submit) return Board_submitFile(submit);
    if (boardCommand) return boardCommand[7] ? Board_forget() : Board_print();
    restoreWindow();
  }
  if (play) return playFile(play);
  if (verify) return Replays_verifyFile(verify);
  // Nothing is written before both values of --export-replay are known to be good.
  const int row = exportRow ? rowNumber(exportRow) : 0;
  if (exportRow && !row) {
    std::fprintf(stderr, "walzenritt: --export-replay: \"%s\" is no row of the best times (1 to 5)\n",
                 Settings_printable(exportRow).c_str());
    return 2;
  }
  if (exportTo && !exportTo[0]) {
    std::fprintf(stderr, "walzenritt: --export-replay: the folder DIR is empty; name one (\".\" is this one)\n");
    return 2;
  }
  std::string exportFolder;
  if (exportTo) {
    std::error_code error;
    exportFolder = std::filesystem::absolute(exportTo, error).string();
    if (error) exportFolder = exportTo;
  }
  if (dataDir) {
    char why[512];
    if (!Sys_enterDataFolder(why, sizeof why)) {
      char text[600];
      std::snprintf(text, sizeof text, "No folder for the best times: %s", why);
      Sys_message(text);
      return 1;
    }
  }
  if (exportRow) return Replays_export(row, exportFolder.c_str());
#ifdef __EMSCRIPTEN__
  // Before the page asks for the first click: the music is made here, not downloaded.
  if (!MusicWeb_make()) Sys_debug("The music could not be made: the game plays without it.\n");
#endif
  // One game on a desktop; in a browser page, a game each time the player asks for one.
  int result = 0;
  while (Session_awaitPlayer()) result = WinMain(nullptr, nullptr, nullptr, 0);
  rememberWindow();
  return result;
}
