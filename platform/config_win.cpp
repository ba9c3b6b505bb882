// config_win.cpp -- the settings file in %APPDATA%\Walzenritt, the remembered window in
// %LOCALAPPDATA%\Walzenritt
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "platform/config.h"
#include "platform/sys_win.h"

static bool readWhole(const std::wstring& path, std::string* text, DWORD* error) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  text->clear();
  char buffer[4096];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) {
    text->append(buffer, got);
    if (text->size() > (1u << 20)) break;
  }
  if (!ok) *error = GetLastError();
  CloseHandle(h);
  return ok;
}

ConfigRead Config_readSettings(std::string* text, std::string* path, std::string* why) {
  const std::wstring folder = SysWin_gameFolder(L"APPDATA", CSIDL_APPDATA);
  const std::wstring file = folder.empty() ? L"" : folder + L"\\settings.ini";
  *path = SysWin_utf8(file);
  if (file.empty()) return CONFIG_NONE;
  DWORD error = 0;
  if (readWhole(file, text, &error)) return CONFIG_READ;
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return CONFIG_NONE;
  *why = SysWin_reason(error);
  return CONFIG_UNREADABLE;
}

static std::wstring windowFile() {
  const std::wstring folder = SysWin_gameFolder(L"LOCALAPPDATA", CSIDL_LOCAL_APPDATA);
  return folder.empty() ? L"" : folder + L"\\window";
}

std::string Config_windowPath() { return SysWin_utf8(windowFile()); }

bool Config_readWindow(WindowState* state) {
  const std::wstring file = windowFile();
  std::string text;
  DWORD error = 0;
  return !file.empty() && readWhole(file, &text, &error) && WindowState_parse(text, state);
}

bool Config_writeWindow(const WindowState& state, std::string* why) {
  const std::wstring file = windowFile();
  if (file.empty()) return true;
  const std::wstring folder = file.substr(0, file.size() - 7);  // less "\window"
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    *why = "cannot make " + SysWin_utf8(folder) + ": " + SysWin_reason(GetLastError());
    return false;
  }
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
  DWORD error = ok ? 0 : GetLastError();
  CloseHandle(h);
  if (ok && !MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = GetLastError();
  }
  if (!ok) {
    DeleteFileW(temp.c_str());
    *why = "cannot write " + SysWin_utf8(file) + ": " + SysWin_reason(error);
  }
  return ok;
}
