// config.cpp -- the window state's text, and SDL's names of keys and controller buttons
#include "platform/config.h"

#include <SDL.h>

#include <cstdio>
#include <sstream>

#include "platform/pad.h"

// The smallest window the game makes, and a size no screen has.
enum { MIN_W = 400, MIN_H = 300, MAX_SIDE = 16384 };

std::string WindowState_format(const WindowState& s) {
  char text[160];
  std::snprintf(text, sizeof text,
                "# The game's window when it last quit (written by the game at every quit).\n"
                "mode=%s\nsize=%dx%d\n",
                s.fullscreen ? "fullscreen" : "window", s.width, s.height);
  return text;
}

// A side of the size: one to five digits, nothing else (a longer number is no size, and is
// never wrapped into one).
static bool side(const std::string& text, int* out) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *out = std::stoi(text);
  return true;
}

bool WindowState_parse(const std::string& text, WindowState* state) {
  WindowState s;
  bool mode = false, size = false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    int w = 0, h = 0;
    const size_t x = line.find('x');
    if (line == "mode=fullscreen" || line == "mode=window") {
      s.fullscreen = line == "mode=fullscreen";
      mode = true;
    } else if (line.compare(0, 5, "size=") == 0 && x != std::string::npos &&
               side(line.substr(5, x - 5), &w) && side(line.substr(x + 1), &h) &&
               ((w == 0 && h == 0) || (w >= MIN_W && h >= MIN_H && w <= MAX_SIDE && h <= MAX_SIDE))) {
      s.width = w;
      s.height = h;
      size = true;
    } else {
      return false;
    }
  }
  if (!mode || !size) return false;
  *state = s;
  return true;
}

int Config_keyByName(const char* name) {
  if (!name || !*name) return 0;
  return (int)SDL_GetScancodeFromName(name);
}

std::string Config_keyName(int position) {
  const char* name = SDL_GetScancodeName((SDL_Scancode)position);
  if (name && *name) return name;
  return "key " + std::to_string(position);
}

int Config_padButtonByName(const char* name) {
  if (!name || !*name) return -1;
  const int b = SDL_GameControllerGetButtonFromString(name);
  return b >= 0 && b < PADB_COUNT ? b : -1;
}

std::string Config_padButtonName(int button) {
  const char* name = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)button);
  return name ? name : "none";
}
