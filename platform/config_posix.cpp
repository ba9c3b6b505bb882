// config_posix.cpp -- the settings file and the remembered window in the XDG folders
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <cstdio>

#include "platform/config.h"

// $VARIABLE when it is an absolute path (as the XDG rules ask), else $HOME/fallback; "" when
// neither is there.
static std::string xdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/" + fallback;
  return "";
}

// What is in a file's place when it is no regular file, in words.
static const char* notAFile(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "it is not a regular file";
}

// Reads a regular file of at most CONFIG_MAX_BYTES whole. False with the reason in `why`
// (`missing` set when nothing is there); a FIFO or a device is never read from, nor is a
// longer file taken in part.
static bool readWhole(const std::string& path, std::string* text, std::string* why, bool* missing) {
  *missing = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *missing = errno == ENOENT || errno == ENOTDIR;
    *why = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = notAFile(st.st_mode);
    ::close(fd);
    return false;
  }
  text->clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text->append(buffer, (size_t)n);
    if (text->size() > CONFIG_MAX_BYTES) {
      *why = "it is longer than 1 MB, which no settings file is";
      text->clear();
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

ConfigRead Config_readSettings(std::string* text, std::string* path, std::string* why) {
  const std::string folder = xdgFolder("XDG_CONFIG_HOME", ".config");
  *path = folder.empty() ? "" : folder + "/walzenritt/settings.ini";
  if (path->empty()) return CONFIG_NONE;
  bool missing = false;
  if (readWhole(*path, text, why, &missing)) return CONFIG_READ;
  return missing ? CONFIG_NONE : CONFIG_UNREADABLE;
}

std::string Config_windowPath() {
  const std::string folder = xdgFolder("XDG_STATE_HOME", ".local/state");
  return folder.empty() ? "" : folder + "/walzenritt/window";
}

bool Config_readWindow(WindowState* state) {
  const std::string path = Config_windowPath();
  std::string text, why;
  bool missing = false;
  return !path.empty() && readWhole(path, &text, &why, &missing) && WindowState_parse(text, state);
}

// Makes every missing folder of `path`'s parents, mode 0700 as the XDG rules ask.
static bool makeParents(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string folder = path.substr(0, at);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool Config_writeWindow(const WindowState& state, std::string* why) {
  const std::string path = Config_windowPath();
  if (path.empty()) return true;  // nowhere to remember it
  if (!makeParents(path)) {
    *why = std::string("cannot make the folder of ") + path + ": " + std::strerror(errno);
    return false;
  }
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(&temp[0]);
  if (fd < 0) {
    *why = std::string("cannot write beside ") + path + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = WindowState_format(state);
  bool ok = ::write(fd, text.data(), text.size()) == (ssize_t)text.size();
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    *why = std::string("cannot write ") + path + ": " + std::strerror(error ? error : EIO);
  }
  return ok;
}

void Config_tellSettings(const std::string& text) { std::fputs(text.c_str(), stderr); }
