// config_win.cpp -- the settings file in %APPDATA%\Walzenritt, the remembered window in
// %LOCALAPPDATA%\Walzenritt
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "platform/config.h"
#include "platform/session.h"
#include "platform/sys_win.h"

// Reads a regular file of at most CONFIG_MAX_BYTES whole. False with the reason in `why`
// (`missing` set when nothing is there); a device or a pipe is never read from, nor is a
// longer file taken in part.
static bool readWhole(const std::wstring& path, std::string* text, std::string* why, bool* missing) {
  *missing = false;
  // Read and write sharing lets the file be read even while another process has it open for
  // writing. OPEN_EXISTING means nothing is ever created here.
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // The error is kept before GetFileAttributesW runs, because that call may overwrite the last
    // error.
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    // A folder fails to open here, so its attributes are checked in order to word the reason as a
    // folder rather than as the system's bare error text.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      *why = "it is a folder, not a file";
    else
      *why = SysWin_reason(error);
    return false;
  }
  LARGE_INTEGER size{};
  // A console, a pipe or another device reports a different type. Reading one could block or never
  // end.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    *why = "it is a device or a pipe, not a file";
    CloseHandle(h);
    return false;
  }
  // The size is checked up front only when GetFileSizeEx succeeds. The loop below still counts
  // bytes, so a file that grows while it is being read is caught as well.
  if (GetFileSizeEx(h, &size) && size.QuadPart > CONFIG_MAX_BYTES) {
    *why = "it is longer than 1 MB, which no settings file is";
    CloseHandle(h);
    return false;
  }
  text->clear();
  char buffer[4096];
  DWORD got = 0;
  bool ok = true;
  // ReadFile succeeds with got 0 at the end of the file, which ends the loop with ok true. A
  // failure ends it with ok false, and the assignment keeps that result for after the loop.
  while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) {
    text->append(buffer, got);
    if (text->size() > CONFIG_MAX_BYTES) {
      *why = "it is longer than 1 MB, which no settings file is";
      text->clear();
      CloseHandle(h);
      return false;
    }
  }
  if (!ok) *why = SysWin_reason(GetLastError());
  CloseHandle(h);
  return ok;
}

// Returns CONFIG_READ with the text, CONFIG_NONE when there is no folder or no file, and otherwise
// CONFIG_UNREADABLE with the reason in why. path is always set, empty when no folder was found, so
// messages can name it.
ConfigRead Config_readSettings(std::string* text, std::string* path, std::string* why) {
  const std::wstring folder = SysWin_gameFolder(L"APPDATA", CSIDL_APPDATA);
  const std::wstring file = folder.empty() ? L"" : folder + L"\\settings.ini";
  *path = SysWin_utf8(file);
  if (file.empty()) return CONFIG_NONE;
  bool missing = false;
  if (readWhole(file, text, why, &missing)) return CONFIG_READ;
  // Only a missing file or path counts as no settings. A folder, a device, a file that is too long
  // or a refused read is reported as unreadable.
  return missing ? CONFIG_NONE : CONFIG_UNREADABLE;
}

static std::wstring wide(const std::string& utf8) {
  // Passing -1 makes the first call measure with the terminating null included. For example "abc"
  // gives 4, so w holds 3 characters, and the second call writes the null into the string's own
  // terminator slot.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring w(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], n);
  return w;
}

// Standard error reaches somebody: a console (the one started from, see sys_win.cpp), or a
// file or pipe it was sent to. A double-clicked game has neither.
static bool errorsSeen() {
  if (GetConsoleWindow()) return true;
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  return err && err != INVALID_HANDLE_VALUE;
}

// Prints the messages to standard error and keeps them in a log. A box shows them only when
// standard error reaches nobody. An empty text means the settings read without complaint, and it
// removes the old log.
void Config_tellSettings(const std::string& text) {
  if (!text.empty()) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
  }
  const std::wstring folder = SysWin_gameFolder(L"LOCALAPPDATA", CSIDL_LOCAL_APPDATA);
  const std::wstring log = folder.empty() ? L"" : folder + L"\\settings-messages.txt";
  // The log in Windows' own line ends, so that every editor shows its lines.
  std::string kept;
  // For example "a\nb\n" becomes "a\r\nb\r\n". The comparison with the old log below uses this
  // converted form, because that is how the log was stored.
  for (char c : text) {
    if (c == '\n') kept += '\r';
    kept += c;
  }
  std::string before, why;
  bool missing = false;
  // had is false when there is no folder or the log cannot be read, so an unreadable log is simply
  // written again.
  const bool had = !log.empty() && readWhole(log, &before, &why, &missing);
  if (text.empty()) {
    if (had) DeleteFileW(log.c_str());  // the settings read clean now
    return;
  }
  // The messages still went to standard error above. Only the log rewrite and the box are skipped.
  if (had && before == kept) return;  // told at an earlier start already
  bool written = false;
  if (!log.empty()) {
    // The folder may not exist yet. If making it fails, that shows up as the file's own failure
    // below.
    CreateDirectoryW(folder.c_str(), nullptr);
    const HANDLE h = CreateFileW(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD n = 0;
      written = WriteFile(h, kept.data(), (DWORD)kept.size(), &n, nullptr) && n == kept.size();
      CloseHandle(h);
      // A partly written log is removed, so a later start's comparison never matches a partial
      // copy.
      if (!written) DeleteFileW(log.c_str());
    }
  }
  // The log is written before this check, so it exists whether or not the box appears.
  if (errorsSeen()) return;
  std::string box = text;
  if (written) box += "\nThese lines are kept in " + SysWin_utf8(log) + ".";
  Session_boxShowing(true);
  MessageBoxW(nullptr, wide(box).c_str(), L"Walzenritt", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
  Session_boxShowing(false);
}

static std::wstring windowFile() {
  const std::wstring folder = SysWin_gameFolder(L"LOCALAPPDATA", CSIDL_LOCAL_APPDATA);
  return folder.empty() ? L"" : folder + L"\\window";
}

std::string Config_windowPath() { return SysWin_utf8(windowFile()); }

bool Config_readWindow(WindowState* state) {
  const std::wstring file = windowFile();
  std::string text, why;
  bool missing = false;
  return !file.empty() && readWhole(file, &text, &why, &missing) && WindowState_parse(text, state);
}

// Returns true without writing when no folder is known. On failure, why names the folder or file
// and the system's reason.
bool Config_writeWindow(const WindowState& state, std::string* why) {
  const std::wstring file = windowFile();
  if (file.empty()) return true;
  // A non-empty windowFile always ends in the seven characters "\window".
  const std::wstring folder = file.substr(0, file.size() - 7);  // less "\window"
  // An existing folder is fine. Any other failure stops the write before a temporary file is
  // tried.
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    *why = "cannot make " + SysWin_utf8(folder) + ": " + SysWin_reason(GetLastError());
    return false;
  }
  // The state is written to "window.new" and then moved over the old file, so a failure partway
  // leaves the previous window state intact.
  const std::wstring temp = file + L".new";
  const HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *why = "cannot write " + SysWin_utf8(temp) + ": " + SysWin_reason(GetLastError());
    return false;
  }
  const std::string text = WindowState_format(state);
  DWORD written = 0;
  bool ok = WriteFile(h, text.data(), (DWORD)text.size(), &written, nullptr) && written == text.size();
  // The error is kept before CloseHandle can change the last error.
  DWORD error = ok ? 0 : GetLastError();
  CloseHandle(h);
  // REPLACE_EXISTING lets the new state take the old one's place. Write-through puts the move
  // itself on the disk before the call returns.
  if (ok && !MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = GetLastError();
  }
  if (!ok) {
    // The temporary file is removed on any failure, a failed move included.
    DeleteFileW(temp.c_str());
    *why = "cannot write " + SysWin_utf8(file) + ": " + SysWin_reason(error);
  }
  return ok;
}
