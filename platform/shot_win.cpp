// shot_win.cpp -- the folder screenshots go to on Windows: the user's Pictures folder, else
// %APPDATA%\Walzenritt
#include <windows.h>
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "platform/shot.h"

static std::string utf8(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  return s;
}

static bool isFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Shot_folder() {
  PWSTR known = nullptr;
  std::wstring pictures;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &known)) && known) pictures = known;
  CoTaskMemFree(known);
  if (!pictures.empty() && isFolder(pictures)) return utf8(pictures.c_str());
  // The game's data folder, as --use-data-dir keeps the best times there.
  wchar_t buffer[MAX_PATH + 1];
  std::wstring base;
  const DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH + 1);
  if (n > 0 && n <= MAX_PATH) base = buffer;
  else if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buffer)))
    base = buffer;
  if (base.empty()) return "";
  if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
  const std::wstring data = base + L"Walzenritt";
  CreateDirectoryW(data.c_str(), nullptr);
  return isFolder(data) ? utf8(data.c_str()) : "";
}
