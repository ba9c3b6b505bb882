// loop_harness.h -- runs the real main loop headless on a clock the test owns
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/game.h"
#include "platform/sys.h"

namespace harness {

inline uint32_t now = 1000000;
inline std::vector<std::string> messages;
inline uint32_t slept = 0;

inline uint32_t clock() { return now; }
inline void sleep(uint32_t ms) {
  now += ms;
  slept += ms;
}
inline void message(const char* text) { messages.push_back(text); }

// Owns the clock, the sleep and the message boxes.
inline void install() {
  now = 1000000;
  slept = 0;
  messages.clear();
  Sys_setClock(clock);
  Sys_setSleep(sleep);
  Sys_setMessageHook(message);
}

inline void uninstall() {
  Sys_setClock(nullptr);
  Sys_setSleep(nullptr);
  Sys_setMessageHook(nullptr);
}

inline void key(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

// A fresh temporary folder to work in for the life of the object, so that the best-times
// file of a test never meets a real one.
struct TempDir {
  std::string dir, oldDir;
  TempDir() {
    char buf[4096];
    oldDir = getcwd(buf, sizeof buf) ? buf : "/";
    char tmpl[] = "/tmp/walzenritt-test-XXXXXX";
    if (mkdtemp(tmpl)) dir = tmpl;
    if (dir.empty() || chdir(dir.c_str()) != 0) ADD_FAILURE() << "no temporary folder";
  }
  ~TempDir() {
    if (chdir(oldDir.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldDir;
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
  }
};

// The whole contents of a file ("" when there is none).
inline std::string readAll(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// One iteration of the loop: every waiting event, then one pass.
inline void iterate() {
  Game_handleMessages();
  Game_pass();
}

}  // namespace harness
