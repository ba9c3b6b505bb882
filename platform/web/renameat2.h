// renameat2.h -- the one Linux call the best-times file uses that emscripten's C library
// lacks, for the browser build (cmake/web.cmake puts it in front of that file). The page
// runs one game at a time on one thread, so a look before the rename is enough to keep a
// file that is there.
#pragma once
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
static inline int renameat2(int fromDir, const char* from, int toDir, const char* to,
                            unsigned flags) {
  struct stat there;
  if ((flags & RENAME_NOREPLACE) && fstatat(toDir, to, &there, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return renameat(fromDir, from, toDir, to);
}
#endif
