// file_win.cpp -- the file device on Windows: positioned reads and writes on a handle, a
// lock that keeps other games' saves out but lets them read, a new file made whole under a
// temporary name and moved into place with write-through
#include <windows.h>
#include <aclapi.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/file.h"
#include "platform/file_fault.h"

struct FileHandle {
  HANDLE handle;
};

enum { STALE_SECONDS = 60, LOCK_NAP_MS = 10, TEMP_SUFFIX = 7 };  // ".XXXXXX"

// Byte-range locks on Windows keep every other handle from reading the locked bytes. The
// save's lock therefore covers one byte far past any data, where no read ever goes: a
// second game waits for it to save, but still reads the table at its start-up.
static const ULONGLONG LOCK_OFFSET = 1ull << 62;

// ---- names and errors ----------------------------------------------------------------------

static int fromError(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FILE_ERROR_MISSING;
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return FILE_ERROR_EXISTS;
  return error ? (int)error : (int)ERROR_GEN_FAILURE;
}

static int lastError() { return fromError(GetLastError()); }

static std::wstring wide(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring w(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &w[0], n);
  return w;
}

static const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ---- looking -----------------------------------------------------------------------------

// The user's own: owned by the user, or by the owner the user's new files get (the
// Administrators group for an elevated administrator). A file system without owners (FAT)
// has only the user's files.
static bool isMine(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &sd) != ERROR_SUCCESS) {
    return true;
  }
  bool mine = owner == nullptr;
  HANDLE token = nullptr;
  if (!mine && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    union {
      TOKEN_USER user;
      TOKEN_OWNER defaultOwner;
      BYTE room[512];
    } buffer;
    DWORD n = 0;
    if (GetTokenInformation(token, TokenUser, &buffer, sizeof buffer, &n))
      mine = EqualSid(owner, buffer.user.User.Sid);
    if (!mine && GetTokenInformation(token, TokenOwner, &buffer, sizeof buffer, &n))
      mine = EqualSid(owner, buffer.defaultOwner.Owner);
    CloseHandle(token);
  }
  LocalFree(sd);
  return mine;
}

static int describe(HANDLE handle, FileInfo* info) {
  BY_HANDLE_FILE_INFORMATION about;
  if (!GetFileInformationByHandle(handle, &about)) return lastError();
  const bool regular = GetFileType(handle) == FILE_TYPE_DISK &&
                       !(about.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  info->kind = regular ? FILE_KIND_REGULAR : FILE_KIND_OTHER;
  info->mine = isMine(handle);
  info->size = (int64_t)(((ULONGLONG)about.nFileSizeHigh << 32) | about.nFileSizeLow);
  return 0;
}

// A handle only to look at what `path` leads to (folders too), links followed or not.
static HANDLE openToLook(const std::wstring& path, bool followLink) {
  return CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

int File_look(const char* path, FileInfo* info) {
  *info = FileInfo{};
  if (const int e = File_injected(FILE_OP_LOOK)) return e;
  const std::wstring name = wide(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
  info->isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const HANDLE handle = openToLook(name, true);
  if (handle == INVALID_HANDLE_VALUE) return lastError();
  const int e = describe(handle, info);
  CloseHandle(handle);
  return e;
}

int File_open(const char* path, int writable, int followLink, FileHandle** file) {
  *file = nullptr;
  if (const int e = File_injected(FILE_OP_OPEN)) return e;
  const DWORD access = GENERIC_READ | READ_CONTROL | (writable ? GENERIC_WRITE : 0);
  const HANDLE handle = CreateFileW(wide(path).c_str(), access, SHARE_ALL, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                                    nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastError();
  BY_HANDLE_FILE_INFORMATION about;
  if (GetFileInformationByHandle(handle, &about)) {
    // The link itself was opened: refused, as a link is not followed here.
    if (!followLink && (about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      CloseHandle(handle);
      return ERROR_CANT_ACCESS_FILE;
    }
    // A file the player made read-only stays unwritten, also for an administrator (and
    // under wine as root, where the attribute is only a Unix mode).
    if (writable && (about.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
      CloseHandle(handle);
      return ERROR_ACCESS_DENIED;
    }
  }
  *file = new (std::nothrow) FileHandle{handle};
  if (!*file) {
    CloseHandle(handle);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}

int File_info(FileHandle* file, FileInfo* info) {
  *info = FileInfo{};
  return describe(file->handle, info);
}

static bool identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION* about) {
  return GetFileInformationByHandle(handle, about) != 0;
}

int File_isAt(FileHandle* file, const char* path) {
  BY_HANDLE_FILE_INFORMATION opened, named;
  if (!identity(file->handle, &opened)) return 0;
  const HANDLE handle = openToLook(wide(path), true);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  const bool same = identity(handle, &named) && opened.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
                    opened.nFileIndexHigh == named.nFileIndexHigh && opened.nFileIndexLow == named.nFileIndexLow;
  CloseHandle(handle);
  return same ? 1 : 0;
}

// ---- the lock, reading and writing --------------------------------------------------------

static OVERLAPPED at(ULONGLONG offset) {
  OVERLAPPED o = {};
  o.Offset = (DWORD)offset;
  o.OffsetHigh = (DWORD)(offset >> 32);
  return o;
}

int File_lock(FileHandle* file, int waitMs) {
  if (const int e = File_injected(FILE_OP_LOCK)) return e;
  const ULONGLONG until = GetTickCount64() + (ULONGLONG)waitMs;
  for (;;) {
    OVERLAPPED o = at(LOCK_OFFSET);
    if (LockFileEx(file->handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) return 0;
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION) return fromError(error);
    if (GetTickCount64() >= until) return FILE_ERROR_BUSY;
    Sleep(LOCK_NAP_MS);
  }
}

static int readAt(HANDLE handle, int64_t offset, void* bytes, size_t size, size_t* got) {
  *got = 0;
  while (*got < size) {
    OVERLAPPED o = at((ULONGLONG)offset + *got);
    const DWORD chunk = size - *got > 1u << 30 ? 1u << 30 : (DWORD)(size - *got);
    DWORD n = 0;
    if (!ReadFile(handle, (char*)bytes + *got, chunk, &n, &o)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return lastError();
    }
    if (n == 0) break;
    *got += n;
  }
  return 0;
}

static int writeAt(HANDLE handle, int64_t offset, const void* bytes, size_t size) {
  if (const int e = File_injected(FILE_OP_WRITE)) return e;
  size_t put = 0;
  while (put < size) {
    OVERLAPPED o = at((ULONGLONG)offset + put);
    const DWORD chunk = size - put > 1u << 30 ? 1u << 30 : (DWORD)(size - put);
    DWORD n = 0;
    if (!WriteFile(handle, (const char*)bytes + put, chunk, &n, &o)) return lastError();
    if (n == 0) return ERROR_WRITE_FAULT;
    put += n;
  }
  return 0;
}

static int syncHandle(HANDLE handle) {
  if (const int e = File_injected(FILE_OP_SYNC)) return e;
  return FlushFileBuffers(handle) ? 0 : lastError();
}

int File_read(FileHandle* file, int64_t offset, void* bytes, size_t size, size_t* got) {
  *got = 0;
  if (const int e = File_injected(FILE_OP_READ)) return e;
  return readAt(file->handle, offset, bytes, size, got);
}

int File_write(FileHandle* file, int64_t offset, const void* bytes, size_t size) {
  return writeAt(file->handle, offset, bytes, size);
}

int File_reserve(FileHandle* file, int64_t size) {
  if (const int e = File_injected(FILE_OP_RESERVE)) return e;
  // Room on the disk for `size` bytes, the file's length unchanged; never less than it has.
  LARGE_INTEGER length;
  if (!GetFileSizeEx(file->handle, &length)) return lastError();
  if (length.QuadPart >= size) return 0;
  FILE_ALLOCATION_INFO room;
  room.AllocationSize.QuadPart = size;
  if (SetFileInformationByHandle(file->handle, FileAllocationInfo, &room, sizeof room)) return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
      error == ERROR_CALL_NOT_IMPLEMENTED) {
    return 0;  // a file system that cannot reserve room just writes
  }
  return fromError(error);
}

int File_truncate(FileHandle* file, int64_t size) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = size;
  return SetFileInformationByHandle(file->handle, FileEndOfFileInfo, &end, sizeof end) ? 0 : lastError();
}

int File_sync(FileHandle* file) { return syncHandle(file->handle); }

int File_close(FileHandle* file) {
  int e = File_injected(FILE_OP_CLOSE);
  if (!CloseHandle(file->handle) && !e) e = lastError();
  delete file;
  return e;
}

// ---- a new file, whole or not at all ------------------------------------------------------

static const wchar_t* nameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return path.c_str() + (slash == std::wstring::npos ? 0 : slash + 1);
}

static std::wstring folderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// A temporary name beside `path` that nobody has taken: the name, a dot, six letters or
// digits. The file is made with it (never over anything); INVALID_HANDLE_VALUE on failure.
static HANDLE createTemp(const std::wstring& path, std::wstring* temp) {
  static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static ULONGLONG seed = 0;
  if (!seed) seed = GetTickCount64() ^ ((ULONGLONG)GetCurrentProcessId() << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = path + L".";
    for (int i = 0; i < TEMP_SUFFIX - 1; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      *temp += letters[(seed >> 33) % 62];
    }
    const HANDLE handle = CreateFileW(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE || (GetLastError() != ERROR_FILE_EXISTS &&
                                           GetLastError() != ERROR_ALREADY_EXISTS)) {
      return handle;
    }
  }
  return INVALID_HANDLE_VALUE;
}

int File_create(const char* path, const void* bytes, size_t size) {
  if (const int e = File_injected(FILE_OP_CREATE)) return e;
  const std::wstring name = wide(path);
  std::wstring temp;
  const HANDLE handle = createTemp(name, &temp);
  if (handle == INVALID_HANDLE_VALUE) return lastError();
  int e = writeAt(handle, 0, bytes, size);
  if (!e) e = syncHandle(handle);
  if (!CloseHandle(handle) && !e) e = lastError();
  if (!e) e = File_injected(FILE_OP_LINK);
  // Moved into place only when whole and on the disk; never over a file that appeared
  // meanwhile. Write-through: the move itself is on the disk when this returns.
  if (!e && !MoveFileExW(temp.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) e = lastError();
  if (e) DeleteFileW(temp.c_str());
  return e;
}

// Ours: the name, a dot and six letters or digits, a regular file of this user.
static bool isStaleTemp(const std::wstring& folder, const WIN32_FIND_DATAW& found, const wchar_t* name) {
  const size_t length = wcslen(name);
  const wchar_t* entry = found.cFileName;
  if (wcslen(entry) != length + TEMP_SUFFIX || _wcsnicmp(entry, name, length) != 0 || entry[length] != L'.')
    return false;
  for (const wchar_t* c = entry + length + 1; *c; ++c) {
    if (!((*c >= L'a' && *c <= L'z') || (*c >= L'A' && *c <= L'Z') || (*c >= L'0' && *c <= L'9'))) return false;
  }
  if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG written = ((ULONGLONG)found.ftLastWriteTime.dwHighDateTime << 32) | found.ftLastWriteTime.dwLowDateTime;
  const ULONGLONG current = ((ULONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime;
  if (current < written || current - written <= STALE_SECONDS * 10000000ull) return false;
  const HANDLE handle = openToLook(folder + entry, false);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool mine = isMine(handle);
  CloseHandle(handle);
  return mine;
}

void File_removeStale(const char* path) {
  const std::wstring full = wide(path);
  const std::wstring folder = folderOf(full);
  const wchar_t* name = nameOf(full);
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((full + L".*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (isStaleTemp(folder, found, name)) DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

int File_makeFolder(const char* path) {
  const std::wstring name = wide(path);
  if (CreateDirectoryW(name.c_str(), nullptr)) return 0;
  const DWORD error = GetLastError();
  if (error != ERROR_ALREADY_EXISTS) return fromError(error);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return FILE_ERROR_EXISTS;
  const HANDLE handle = openToLook(name, false);
  if (handle == INVALID_HANDLE_VALUE) return lastError();
  const bool mine = isMine(handle);
  CloseHandle(handle);
  return mine ? 0 : FILE_ERROR_EXISTS;
}

int File_list(const char* folder, void (*each)(const char* name, void* context), void* context) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((wide(folder) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return lastError();
  do {
    char name[MAX_PATH * 4];
    if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0) continue;
    if (WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr))
      each(name, context);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return 0;
}

int File_remove(const char* path) { return DeleteFileW(wide(path).c_str()) ? 0 : lastError(); }

const char* File_errorText(int error) {
  static char text[256];
  if (error == FILE_ERROR_BUSY) return "another game is saving";
  DWORD code = (DWORD)error;
  if (error == FILE_ERROR_MISSING) code = ERROR_FILE_NOT_FOUND;
  if (error == FILE_ERROR_EXISTS) code = ERROR_FILE_EXISTS;
  wchar_t words[200] = L"";
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, words,
                 sizeof words / sizeof words[0], nullptr);
  size_t n = wcslen(words);
  while (n > 0 && (words[n - 1] == L'\n' || words[n - 1] == L'\r' || words[n - 1] == L' ' || words[n - 1] == L'.'))
    words[--n] = L'\0';
  if (n == 0 || !WideCharToMultiByte(CP_UTF8, 0, words, -1, text, sizeof text, nullptr, nullptr))
    std::snprintf(text, sizeof text, "error %d", error);
  return text;
}
