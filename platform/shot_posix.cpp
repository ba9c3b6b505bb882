// shot_posix.cpp -- the folder screenshots go to on a POSIX desktop: the pictures folder of
// the XDG user directories, else ~/Pictures, else the game's data folder
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/shot.h"

static bool isFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An environment variable that names an absolute path, else "".
static std::string absolutePath(const char* variable) {
  const char* value = std::getenv(variable);
  return value && value[0] == '/' ? value : "";
}

// One line `XDG_PICTURES_DIR="..."`: "$HOME/..." or an absolute path in double quotes, a
// backslash taking the next character as it is, nothing but blanks or a comment after it.
// Anything else a shell would expand or join (another variable, a command, text outside the
// quotes) makes the line count for nothing: the file is read, never run. "" for no value.
static std::string picturesValue(const std::string& line, const std::string& home) {
  static const std::string kKey = "XDG_PICTURES_DIR=\"";
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line.compare(i, kKey.size(), kKey) != 0) return "";
  i += kKey.size();
  std::string value;
  if (line.compare(i, 5, "$HOME") == 0 && (line[i + 5] == '/' || line[i + 5] == '"')) {
    if (home.empty()) return "";
    value = home;
    i += 5;
  }
  for (;; i++) {
    if (i >= line.size()) return "";  // never closed
    const char c = line[i];
    if (c == '"') break;
    if (c == '$' || c == '`') return "";
    if (c == '\\') {
      if (++i >= line.size()) return "";
      value += line[i];
    } else {
      value += c;
    }
  }
  const size_t after = line.find_first_not_of(" \t\r", i + 1);
  if (after != std::string::npos && line[after] != '#') return "";
  return !value.empty() && value[0] == '/' ? value : "";
}

// The pictures folder user-dirs.dirs names (the last line counts, as for a shell), or "".
static std::string userDirsPictures(const std::string& home) {
  std::string config = absolutePath("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  if (config.empty()) return "";
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line, found;
  while (file && std::getline(file, line)) {
    const std::string value = picturesValue(line, home);
    if (!value.empty()) found = value;
  }
  return found;
}

// Makes `path` and its missing parents, mode 0700 for new ones. True when it is a folder.
static bool makeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), 0700);
  ::mkdir(path.c_str(), 0700);
  return isFolder(path);
}

std::string Shot_folder() {
  std::string home = absolutePath("HOME");
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const std::string fromEnvironment = absolutePath("XDG_PICTURES_DIR");
  if (isFolder(fromEnvironment)) return fromEnvironment;
  const std::string fromUserDirs = userDirsPictures(home);
  if (isFolder(fromUserDirs)) return fromUserDirs;
  if (!home.empty() && isFolder(home + "/Pictures")) return home + "/Pictures";
  // The game's data folder, as the best times use it.
  std::string data = absolutePath("XDG_DATA_HOME");
  if (data.empty() && !home.empty()) data = home + "/.local/share";
  if (data.empty()) return "";
  data += "/walzenritt";
  return makeFolders(data) ? data : "";
}
