// shot_win.cpp -- the folder screenshots go to on Windows: the user's Pictures folder, else
// %APPDATA%\Walzenritt
#include <windows.h>
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "platform/shot.h"
#include "platform/sys_win.h"

static bool isFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Shot_folder() {
  PWSTR known = nullptr;
  std::wstring pictures;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &known)) && known) pictures = known;
  CoTaskMemFree(known);
  if (!pictures.empty() && isFolder(pictures)) return SysWin_utf8(pictures);
  // The game's data folder, as --use-data-dir keeps the best times there.
  const std::wstring data = SysWin_gameFolder(L"APPDATA", CSIDL_APPDATA | CSIDL_FLAG_CREATE);
  if (data.empty()) return "";
  CreateDirectoryW(data.c_str(), nullptr);
  return isFolder(data) ? SysWin_utf8(data) : "";
}
