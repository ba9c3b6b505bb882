// config_web.cpp -- a browser page has no settings file and remembers no window: the page
// decides the canvas's size and full screen
#include <cstdio>

#include "platform/config.h"

ConfigRead Config_readSettings(std::string*, std::string* path, std::string*) {
  path->clear();
  return CONFIG_NONE;
}

bool Config_readWindow(WindowState*) { return false; }

bool Config_writeWindow(const WindowState&, std::string*) { return true; }

std::string Config_windowPath() { return ""; }

void Config_tellSettings(const std::string& text) { std::fputs(text.c_str(), stderr); }
