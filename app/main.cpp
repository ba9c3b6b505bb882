// main.cpp -- the program's entry point and its few options
#include <cstdio>
#include <cstring>

#include "app/game.h"
#include "platform/session.h"
#include "platform/sys.h"

static void usage(std::FILE* to) {
  std::fputs(
      "Usage: walzenritt [--use-data-dir]\n"
      "  --use-data-dir  keep the best times in $XDG_DATA_HOME/walzenritt\n"
      "                  (~/.local/share/walzenritt) instead of the current directory\n"
      "  --help          show this help\n"
      "  --version       show the version\n",
      to);
}

int main(int argc, char** argv) {
  bool dataDir = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--use-data-dir") == 0) {
      dataDir = true;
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
  if (dataDir) {
    char why[512];
    if (!Sys_enterDataFolder(why, sizeof why)) {
      char text[600];
      std::snprintf(text, sizeof text, "No folder for the best times: %s", why);
      Sys_message(text);
      return 1;
    }
  }
  // One game on a desktop; in a browser page, a game each time the player asks for one.
  int result = 0;
  while (Session_awaitPlayer()) result = WinMain(nullptr, nullptr, nullptr, 0);
  return result;
}
