// toptimelist_file.cpp -- reading and writing "toptimelist.ttt" without ever hanging on it,
// following it somewhere it should not go, or losing the times it holds.
//
// The file is read only when it is a regular file, and never with a blocking open, so a
// FIFO or a device in its place cannot stop start-up. The save writes only into a regular
// file the player owns (a symbolic link is followed only to such a file), and never into a
// file that start-up found but could not read: the table in memory was never the player's.
//
// An existing file is written in place: a link stays a link, hard links and permissions stay
// as they are, and whatever follows the first 140 bytes is kept. Its old first bytes are read
// beforehand and put back if the write fails, and a file shorter than 140 bytes gets its room
// reserved before anything is written, so a full disk leaves the file as it was. A new file
// is written under a temporary name and moved into place only when it is complete and on
// disk, so there is never a short one. Every failure is told to the player.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "besttimes/toptimelist.h"
#include "platform/sys.h"

static const char* const fileName = "toptimelist.ttt";

// Why the file found at start-up could not be read; empty when it was read or missing.
static char unreadableWhy[128];

void TopTimeFile_reset() { unreadableWhy[0] = '\0'; }

// "Best times not saved: /where/toptimelist.ttt <why>" on standard error and in a box.
static void tellNotSaved(const char* why) {
  char dir[1024];
  if (!getcwd(dir, sizeof dir)) std::snprintf(dir, sizeof dir, ".");
  char text[1400];
  std::snprintf(text, sizeof text, "Best times not saved: %s/%s %s", dir, fileName, why);
  Sys_message(text);
}

static void tellError(const char* what, int error) {
  char why[160];
  std::snprintf(why, sizeof why, "(%s: %s)", what, std::strerror(error));
  tellNotSaved(why);
}

static bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static bool readAll(int fd, uint8_t* bytes, size_t size, off_t at, size_t* got) {
  *got = 0;
  while (*got < size) {
    const ssize_t n = ::pread(fd, bytes + *got, size - *got, at + (off_t)*got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *got += (size_t)n;
  }
  return true;
}

static bool writeAll(int fd, const uint8_t* bytes, size_t size, off_t at) {
  size_t put = 0;
  while (put < size) {
    const ssize_t n = ::pwrite(fd, bytes + put, size - put, at + (off_t)put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    put += (size_t)n;
  }
  return true;
}

// Gives a file that was shorter than the table its old length again.
static void shrinkBack(int fd, off_t size) {
  if (size < TOPTIME_FILE_BYTES && ::ftruncate(fd, size) != 0) {
    // Nothing more to do: the failure is being told already.
  }
}

static void markUnreadable(const char* why) {
  std::snprintf(unreadableWhy, sizeof unreadableWhy, "%s", why);
}

static void markUnreadableError(int error) {
  std::snprintf(unreadableWhy, sizeof unreadableWhy, "could not be read (%s) and was left as it was",
                std::strerror(error));
}

int TopTimeList_load() {
  TopTimeFile_reset();
  struct stat st;
  if (::stat(fileName, &st) != 0) {
    // Missing, or a link to nothing: five empty rows. The save looks at the link again.
    if (errno != ENOENT) markUnreadableError(errno);
    return 1;
  }
  if (!S_ISREG(st.st_mode)) {
    markUnreadable("is not a regular file and was left as it was");
    return 1;
  }
  // Never blocking, even if a FIFO took the file's place since the look above.
  const int fd = ::open(fileName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) markUnreadableError(errno);
    return 1;
  }
  struct stat opened;
  uint8_t bytes[TOPTIME_FILE_BYTES];
  size_t got = 0;
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    markUnreadable("is not a regular file and was left as it was");
  } else if (!readAll(fd, bytes, sizeof bytes, 0, &got)) {
    markUnreadableError(errno);
  }
  ::close(fd);
  if (unreadableWhy[0] == '\0') TopTimeList_loadBytes(bytes, got);
  return 1;
}

// Writes the 140 bytes over the start of the regular file `target` (what `fileName` is or
// links to). Returns false after telling the player why nothing was saved.
static bool saveInPlace(const uint8_t bytes[TOPTIME_FILE_BYTES], bool isLink, const struct stat& target) {
  if (!S_ISREG(target.st_mode)) {
    tellNotSaved(isLink ? "links to something that is not a regular file"
                        : "is not a regular file");
    return false;
  }
  if (target.st_uid != ::geteuid()) {
    tellNotSaved(isLink ? "links to a file of another user" : "belongs to another user");
    return false;
  }
  // Read and write: a file the player cannot read is not overwritten.
  const int fd = ::open(fileName, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (isLink ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    tellError("open", errno);
    return false;
  }
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || !sameFile(opened, target) || !S_ISREG(opened.st_mode) ||
      opened.st_uid != ::geteuid()) {
    ::close(fd);
    tellNotSaved("changed while it was being saved");
    return false;
  }

  uint8_t old[TOPTIME_FILE_BYTES];
  size_t oldSize = 0;
  if (!readAll(fd, old, sizeof old, 0, &oldSize)) {
    const int error = errno;
    ::close(fd);
    tellError("read", error);
    return false;
  }
  // Room first: if the disk is full, nothing has been written yet. (A file system that
  // cannot reserve room just writes.)
  if (oldSize < TOPTIME_FILE_BYTES) {
    const int error = ::posix_fallocate(fd, 0, TOPTIME_FILE_BYTES);
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
      shrinkBack(fd, opened.st_size);
      ::close(fd);
      tellError("write", error);
      return false;
    }
  }
  if (!writeAll(fd, bytes, TOPTIME_FILE_BYTES, 0)) {
    const int error = errno;
    // Put back what was there, so that a failed save changes nothing.
    writeAll(fd, old, oldSize, 0);
    shrinkBack(fd, opened.st_size);
    ::fsync(fd);
    ::close(fd);
    tellError("write", error);
    return false;
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    tellError("fsync", error);
    return false;
  }
  if (::close(fd) != 0) {
    tellError("close", errno);
    return false;
  }
  return true;
}

// A file of the player's own, made beside the final name and moved there when complete.
// Returns 1 when saved, 0 after telling why not, -1 when a file appeared in the meantime.
static int saveNew(const uint8_t bytes[TOPTIME_FILE_BYTES]) {
  char temp[] = "toptimelist.ttt.XXXXXX";
  const int fd = ::mkostemp(temp, O_CLOEXEC);
  if (fd < 0) {
    tellError("create", errno);
    return 0;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const char* failed = nullptr;
  int error = 0;
  if (::fchmod(fd, 0666 & ~mask) != 0) failed = "create";
  else if (!writeAll(fd, bytes, TOPTIME_FILE_BYTES, 0)) failed = "write";
  else if (::fsync(fd) != 0) failed = "fsync";
  if (failed) error = errno;
  if (::close(fd) != 0 && !failed) {
    failed = "close";
    error = errno;
  }
  if (!failed) {
    // Never over a file (or link) that appeared since: that one is saved in place instead.
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, fileName, RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) {
        ::unlink(temp);
        return -1;
      }
      if (errno != EINVAL && errno != ENOSYS) {
        failed = "rename";
        error = errno;
      } else if (::link(temp, fileName) != 0) {  // the same, on file systems without it
        if (errno == EEXIST) {
          ::unlink(temp);
          return -1;
        }
        failed = "rename";
        error = errno;
      }
    }
  }
  ::unlink(temp);  // already gone after the rename; after the link, the second name
  if (failed) {
    tellError(failed, error);
    return 0;
  }
  // The new name on disk too; some file systems cannot sync a directory, which is harmless.
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 1;
}

int TopTimeList_save() {
  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    topTimeList.checks[i] = TOPTIME_CHECK_KEY - (uint32_t)topTimeList.times[i];
  }
  uint8_t bytes[TOPTIME_FILE_BYTES];
  TopTimeList_toBytes(bytes);

  if (unreadableWhy[0] != '\0') {
    tellNotSaved(unreadableWhy);
    return 1;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat here;
    if (::lstat(fileName, &here) != 0) {
      if (errno != ENOENT) {
        tellError("look up", errno);
        return 1;
      }
      if (saveNew(bytes) >= 0) return 1;
      continue;  // a file appeared meanwhile: save into it
    }
    const bool isLink = S_ISLNK(here.st_mode);
    struct stat target = here;
    if (isLink && ::stat(fileName, &target) != 0) {
      // A link to nothing: its target is never created.
      if (errno == ENOENT) tellNotSaved("links to a file that does not exist");
      else tellError("look up", errno);
      return 1;
    }
    saveInPlace(bytes, isLink, target);
    return 1;
  }
  tellNotSaved("kept changing while it was being saved");
  return 1;
}
