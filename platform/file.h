// file.h -- a small data file at the device level: look, open, lock, read, write, sync, make whole
#pragma once
#include <cstddef>
#include <cstdint>

// Every int result is 0 when done, else an error code: the system's own (File_errorText words
// it) or one of these, which callers act on (BUSY: another game held the lock all the while).
enum { FILE_ERROR_MISSING = -1, FILE_ERROR_EXISTS = -2, FILE_ERROR_BUSY = -3 };

enum FileKind { FILE_KIND_REGULAR = 1, FILE_KIND_OTHER = 2 };  // other: FIFO, directory, device
struct FileInfo {
  int kind;      // FileKind of what the name leads to, symbolic links followed
  int isLink;    // the name itself is a symbolic link
  int mine;      // belongs to the user running the game
  int64_t size;  // bytes
};
struct FileHandle;  // an open file

// What `path` is; FILE_ERROR_MISSING when nothing is there (isLink set: a link to nothing).
int File_look(const char* path, FileInfo* info);
// Opens an existing file to read (writable 0) or also write, never blocking or creating; a link
// is followed only when followLink.
int File_open(const char* path, int writable, int followLink, FileHandle** file);
// What the open file is (as File_look, isLink 0).
int File_info(FileHandle* file, FileInfo* info);
// 1 when `path` (links followed) still names the open file, else 0.
int File_isAt(FileHandle* file, const char* path);
// Takes the open file's exclusive lock, waiting up to waitMs while another process holds it
// (then FILE_ERROR_BUSY).
int File_lock(FileHandle* file, int waitMs);
// Reads up to `size` bytes from offset `at`; *got is fewer only at the end of the file.
int File_read(FileHandle* file, int64_t at, void* bytes, size_t size, size_t* got);
// Writes all `size` bytes at offset `at`.
int File_write(FileHandle* file, int64_t at, const void* bytes, size_t size);
// Reserves disk room for the first `size` bytes (0 also where the file system cannot reserve).
int File_reserve(FileHandle* file, int64_t size);
// Cuts the file to `size` bytes.
int File_truncate(FileHandle* file, int64_t size);
// Puts what was written on the disk.
int File_sync(FileHandle* file);
// Closes the file and releases its lock; the handle is gone whatever the result.
int File_close(FileHandle* file);
// Makes `path` a new file of exactly `bytes`, on disk, or nothing (FILE_ERROR_EXISTS: name taken).
int File_create(const char* path, const void* bytes, size_t size);
// Removes File_create's temporary files beside `path` (left by a kill) older than a minute.
void File_removeStale(const char* path);
// Makes the folder `path` (one level). 0 also when it is there already as a folder of this user
// (not a link); FILE_ERROR_EXISTS when something else has its name.
int File_makeFolder(const char* path);
// Calls `each` with the name of every entry of the folder (not "." or "..").
int File_list(const char* folder, void (*each)(const char* name, void* context), void* context);
// Removes the file `path` (a link itself, never what it leads to; never a folder).
int File_remove(const char* path);
// A save among other games that share the files. On the desktop the files are the same for
// every game and File_lock keeps saves apart: nothing to do. In the browser every page of the
// site has the files in memory and the site's storage lasts: File_beginStore waits (up to 3 s,
// else FILE_ERROR_BUSY) for the other pages' saves to end, keeps them out and reads the stored
// files again; File_endStore writes the files back to storage when `wrote`, then lets the other
// pages in. Pairs may nest; the outermost pair does the work.
int File_beginStore();
void File_endStore(int wrote);
// The reason an error code stands for, as the system words it.
const char* File_errorText(int error);

// Test seam: the nth call from now of an operation fails with `error` (nth 0: no fault). Calls
// inside File_create count too; a failed FILE_OP_TEMPFILE makes it use a named temporary file.
enum FileOperation {
  FILE_OP_LOOK, FILE_OP_OPEN, FILE_OP_LOCK, FILE_OP_READ, FILE_OP_WRITE, FILE_OP_RESERVE,
  FILE_OP_SYNC, FILE_OP_CLOSE, FILE_OP_TEMPFILE, FILE_OP_CREATE, FILE_OP_LINK, FILE_OP_COUNT
};
void File_setFault(int operation, int nth, int error);
