// file_posix.cpp -- the file device on POSIX systems (Linux first: O_TMPFILE, renameat2)
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "platform/file.h"
#include "platform/file_fault.h"

// fd is the open descriptor. The handle owns it, and only File_close closes it.
struct FileHandle {
  int fd;
};

// TEMP_SUFFIX is the length of mkostemp's ".XXXXXX", a dot and six characters. It is used to
// recognise leftover temporary files.
enum { STALE_SECONDS = 60, LOCK_NAP_MS = 10, TEMP_SUFFIX = 7 };  // ".XXXXXX"

// ---- looking -----------------------------------------------------------------------------

static int fromErrno(int error) {
  // Only these two errno values become the header's negative codes. Every other errno passes
  // through positive, and File_errorText words it with strerror.
  if (error == ENOENT) return FILE_ERROR_MISSING;
  if (error == EEXIST) return FILE_ERROR_EXISTS;
  return error;
}

static void describe(const struct stat& st, FileInfo* info) {
  info->kind = S_ISREG(st.st_mode) ? FILE_KIND_REGULAR : FILE_KIND_OTHER;
  // mine compares against the effective user id, the one whose permissions the process acts with.
  info->mine = st.st_uid == ::geteuid();
  info->size = (int64_t)st.st_size;
}

int File_look(const char* path, FileInfo* info) {
  *info = FileInfo{};
  if (const int e = File_injected(FILE_OP_LOOK)) return e;
  struct stat st;
  // lstat comes first so that isLink describes the name itself. For a link, stat then describes
  // its target, and a dangling link returns FILE_ERROR_MISSING with isLink still 1.
  if (::lstat(path, &st) != 0) return fromErrno(errno);
  info->isLink = S_ISLNK(st.st_mode);
  if (info->isLink && ::stat(path, &st) != 0) return fromErrno(errno);
  describe(st, info);
  return 0;
}

int File_open(const char* path, int writable, int followLink, FileHandle** file) {
  *file = nullptr;
  if (const int e = File_injected(FILE_OP_OPEN)) return e;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. O_NOCTTY keeps a terminal from
  // becoming the controlling one. O_NOFOLLOW makes a link in the last position fail instead of
  // being followed.
  const int flags = (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                    (followLink ? 0 : O_NOFOLLOW);
  const int fd = ::open(path, flags);
  if (fd < 0) return fromErrno(errno);
  *file = new (std::nothrow) FileHandle{fd};
  if (!*file) {
    ::close(fd);
    return ENOMEM;
  }
  return 0;
}

int File_info(FileHandle* file, FileInfo* info) {
  *info = FileInfo{};
  struct stat st;
  // There is no injected fault here, and the errno is returned as is, without fromErrno.
  if (::fstat(file->fd, &st) != 0) return errno;
  describe(st, info);
  return 0;
}

int File_isAt(FileHandle* file, const char* path) {
  struct stat opened, named;
  // The same device and inode mean the same file. A name that was renamed over since the open, or
  // any stat failure, gives 0.
  return ::fstat(file->fd, &opened) == 0 && ::stat(path, &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// ---- the lock, reading and writing --------------------------------------------------------

static int64_t nowMs() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  // The monotonic clock means a change to the wall clock neither stretches nor cuts the wait.
  return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// A non-blocking flock is polled every LOCK_NAP_MS so the wait stays bounded. For example, waitMs
// 3000 gives about 300 tries before FILE_ERROR_BUSY, and waitMs 0 gives exactly one try.
int File_lock(FileHandle* file, int waitMs) {
  if (const int e = File_injected(FILE_OP_LOCK)) return e;
  const int64_t until = nowMs() + waitMs;
  for (;;) {
    if (::flock(file->fd, LOCK_EX | LOCK_NB) == 0) return 0;
    // A call cut short by a signal is retried at once.
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    if (nowMs() >= until) return FILE_ERROR_BUSY;
    const struct timespec nap = {0, LOCK_NAP_MS * 1000000L};
    ::nanosleep(&nap, nullptr);
  }
}

// pread leaves the file offset alone. Short reads are repeated until size bytes have come in or
// the end of the file returns 0.
static int readAt(int fd, int64_t at, void* bytes, size_t size, size_t* got) {
  *got = 0;
  while (*got < size) {
    const ssize_t n = ::pread(fd, (char*)bytes + *got, size - *got, (off_t)(at + (int64_t)*got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    *got += (size_t)n;
  }
  return 0;
}

static int writeAt(int fd, int64_t at, const void* bytes, size_t size) {
  if (const int e = File_injected(FILE_OP_WRITE)) return e;
  size_t put = 0;
  while (put < size) {
    const ssize_t n = ::pwrite(fd, (const char*)bytes + put, size - put, (off_t)(at + (int64_t)put));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A write that puts no bytes while data remains would loop forever, so it is reported as EIO.
    if (n == 0) return EIO;
    put += (size_t)n;
  }
  return 0;
}

static int syncFd(int fd) {
  if (const int e = File_injected(FILE_OP_SYNC)) return e;
  return ::fsync(fd) == 0 ? 0 : errno;
}

int File_read(FileHandle* file, int64_t at, void* bytes, size_t size, size_t* got) {
  *got = 0;
  if (const int e = File_injected(FILE_OP_READ)) return e;
  return readAt(file->fd, at, bytes, size, got);
}

int File_write(FileHandle* file, int64_t at, const void* bytes, size_t size) {
  return writeAt(file->fd, at, bytes, size);
}

// posix_fallocate returns its error instead of setting errno, and it lengthens a shorter file to
// size. File systems that cannot allocate answer EOPNOTSUPP or EINVAL, which counts as done.
int File_reserve(FileHandle* file, int64_t size) {
  if (const int e = File_injected(FILE_OP_RESERVE)) return e;
  const int e = ::posix_fallocate(file->fd, 0, (off_t)size);
  return e == EOPNOTSUPP || e == EINVAL ? 0 : e;
}

int File_truncate(FileHandle* file, int64_t size) {
  return ::ftruncate(file->fd, (off_t)size) == 0 ? 0 : errno;
}

int File_sync(FileHandle* file) { return syncFd(file->fd); }

int File_close(FileHandle* file) {
  // The descriptor is closed and the handle freed even when a fault is injected. The injected
  // error wins over close's own.
  int e = File_injected(FILE_OP_CLOSE);
  if (::close(file->fd) != 0 && !e) e = errno;
  delete file;
  return e;
}

// ---- a new file, whole or not at all ------------------------------------------------------

// The folder part of `path` ("." for a bare name) and the name in it.
static std::string folderOf(const char* path) {
  // For example "saves/slot" gives "saves", "/slot" gives "/", and "slot" gives ".".
  const char* slash = std::strrchr(path, '/');
  if (!slash) return ".";
  if (slash == path) return "/";
  return std::string(path, (size_t)(slash - path));
}

static const char* nameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The new name on disk too; some file systems cannot sync a folder, which is harmless.
static void syncFolder(const std::string& folder) {
  // O_DIRECTORY refuses anything but a folder. A failure to open or to sync is ignored.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Writes and syncs `bytes` into the fresh file `fd`.
static int fill(int fd, const void* bytes, size_t size) {
  if (const int e = writeAt(fd, 0, bytes, size)) return e;
  return syncFd(fd);
}

// A file without a name until it is complete: nothing is left behind whatever happens.
// Sets *unable when the file system, the kernel or a missing /proc cannot make one.
static int createUnnamed(const char* path, const std::string& folder, const void* bytes, size_t size,
                         bool* unable) {
  *unable = true;
  // An injected fault only forces the named fallback, because unable stays true. Its error value
  // is not used.
  if (File_injected(FILE_OP_TEMPFILE)) return 0;
  // O_TMPFILE makes a file with no name in the folder. Where the kernel or file system lacks it,
  // the open fails and unable stays set.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return 0;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  // The /proc name is checked before anything is written, so the fallback still starts clean.
  if (::access(self, F_OK) != 0) {
    ::close(fd);
    return 0;
  }
  *unable = false;
  int e = fill(fd, bytes, size);
  if (!e) e = File_injected(FILE_OP_LINK);
  // Named through /proc, which needs no privilege (AT_EMPTY_PATH would); a link never
  // replaces a file that appeared meanwhile.
  if (!e && ::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) != 0) e = errno;
  ::close(fd);
  return e;
}

// A named temporary file beside `path`, moved there when complete and removed on every
// failure (a kill in between leaves it to File_removeStale).
static int createNamed(const char* path, const void* bytes, size_t size) {
  // mkostemp replaces the six X characters in place, so temp then holds the real name.
  std::string temp = std::string(path) + ".XXXXXX";
  if (const int e = File_injected(FILE_OP_CREATE)) return e;
  const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
  if (fd < 0) return errno;
  // The umask can only be read by setting it, so it is set to 0 and put straight back. fchmod then
  // gives the file the ordinary mode, for example 0644 under umask 022.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int e = ::fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
  if (!e) e = fill(fd, bytes, size);
  if (::close(fd) != 0 && !e) e = errno;
  if (!e) e = File_injected(FILE_OP_LINK);
  // RENAME_NOREPLACE fails with EEXIST rather than replacing a file that took the name in the
  // meantime.
  if (!e && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path, RENAME_NOREPLACE) != 0) {
    e = errno;
    // The same, on file systems without the no-replace rename.
    if (e == EINVAL || e == ENOSYS) e = ::link(temp.c_str(), path) == 0 ? 0 : errno;
  }
  ::unlink(temp.c_str());  // already gone after the rename; after the link, the second name
  return e;
}

// The unnamed way is tried first and the named one only when that is unavailable. A taken name
// comes back as FILE_ERROR_EXISTS.
int File_create(const char* path, const void* bytes, size_t size) {
  const std::string folder = folderOf(path);
  bool unable = false;
  int e = createUnnamed(path, folder, bytes, size, &unable);
  if (unable) e = createNamed(path, bytes, size);
  if (e) return fromErrno(e);
  // The folder is synced only on success, so that the new name itself survives a crash.
  syncFolder(folder);
  return 0;
}

// Ours: the name, a dot and six letters or digits, a regular file of this user.
static bool isStaleTemp(const char* entry, const char* name, const struct stat& st, time_t now) {
  const size_t length = std::strlen(name);
  // For example, name "save" matches "save.a1B2c3" (4 + 7 characters), but not "save.tmp" or
  // "save.a1B2c3x".
  if (std::strlen(entry) != length + TEMP_SUFFIX || std::strncmp(entry, name, length) != 0 ||
      entry[length] != '.') {
    return false;
  }
  for (const char* c = entry + length + 1; *c; ++c) {
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) return false;
  }
  // Only files unchanged for more than STALE_SECONDS are taken. A temporary file that another
  // process is still writing is left alone.
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > STALE_SECONDS;
}

void File_removeStale(const char* path) {
  DIR* dir = ::opendir(folderOf(path).c_str());
  if (!dir) return;
  const char* name = nameOf(path);
  const time_t now = std::time(nullptr);
  while (const dirent* e = ::readdir(dir)) {
    struct stat st;
    // With AT_SYMLINK_NOFOLLOW a link is seen as a link and never passes as a regular file.
    // Removal errors are ignored.
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        isStaleTemp(e->d_name, name, st, now)) {
      ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
  }
  ::closedir(dir);
}

int File_makeFolder(const char* path) {
  // The mode 0777 is narrowed by the umask.
  if (::mkdir(path, 0777) == 0) {
    syncFolder(folderOf(path));
    return 0;
  }
  if (errno != EEXIST) return errno;
  struct stat st;
  if (::lstat(path, &st) != 0) return fromErrno(errno);
  // A link, a file or another user's folder under this name gives FILE_ERROR_EXISTS. lstat keeps a
  // link to a folder from passing.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() ? 0 : FILE_ERROR_EXISTS;
}

int File_list(const char* folder, void (*each)(const char* name, void* context), void* context) {
  DIR* dir = ::opendir(folder);
  if (!dir) return fromErrno(errno);
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) each(e->d_name, context);
  }
  ::closedir(dir);
  return 0;
}

int File_remove(const char* path) {
  // unlink removes a link itself, never its target, and refuses a folder.
  if (::unlink(path) != 0) return fromErrno(errno);
  syncFolder(folderOf(path));
  return 0;
}

const char* File_errorText(int error) {
  // BUSY has no errno of its own, so it gets its own words. The other two negative codes are
  // mapped back to their errno values.
  if (error == FILE_ERROR_BUSY) return "another game is saving";
  if (error == FILE_ERROR_MISSING) error = ENOENT;
  if (error == FILE_ERROR_EXISTS) error = EEXIST;
  return std::strerror(error);
}
