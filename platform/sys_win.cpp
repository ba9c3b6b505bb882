// sys_win.cpp -- the sleep below a millisecond, the player's data folder and the console
// on Windows
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "platform/sys.h"
#include "platform/sys_target.h"
#include "platform/sys_win.h"

// A program without a console window writes its lines nowhere. Started from a console
// (cmd, PowerShell) with nothing redirected, "--help", "--version" and the messages go
// to that console; output redirected to a file or pipe stays where it was sent.
__attribute__((constructor)) static void attachConsole() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
  const bool outSent = out && out != INVALID_HANDLE_VALUE;
  const bool errSent = err && err != INVALID_HANDLE_VALUE;
  if (outSent && errSent) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!outSent) std::freopen("CONOUT$", "w", stdout);
  if (!errSent) std::freopen("CONOUT$", "w", stderr);
}

// The high-resolution counter, in its own units, and how many make a second.
static LARGE_INTEGER counterNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now;
}
static LONGLONG counterPerSecond() {
  static LONGLONG frequency = 0;
  if (!frequency) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    frequency = f.QuadPart;
  }
  return frequency;
}

// Gives the processor to other threads until the counter reaches `until`. Windows' own
// sleeps end up to a millisecond or more late (a whole timer period, and under wine the
// server's wake-up as well), which would carry a frame's end into the next tick: the
// last stretch of every wait is taken here instead.
static void yieldUntil(LONGLONG until) {
  while (counterNow().QuadPart < until) {
    if (!SwitchToThread()) YieldProcessor();
  }
}

void SysOs_sleep(uint32_t ms) {
  const LONGLONG until = counterNow().QuadPart + (LONGLONG)ms * counterPerSecond() / 1000;
  // The timer's sleep is one millisecond short, the rest is yielded away.
  if (ms >= 2) Sleep(ms - 1);
  yieldUntil(until);
}

void SysOs_nap() { yieldUntil(counterNow().QuadPart + counterPerSecond() / 4000); }

// Windows shows a box without a window as well: a start that fails is told in one.
bool SysOs_boxWithoutVideo() { return true; }

std::string SysWin_utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
  return s;
}

std::string SysWin_reason(DWORD error) {
  wchar_t text[256] = L"";
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 text, sizeof text / sizeof text[0], nullptr);
  std::wstring reason = text;
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' '))
    reason.pop_back();
  return SysWin_utf8(reason);
}

std::wstring SysWin_gameFolder(const wchar_t* variable, int csidl) {
  wchar_t buffer[MAX_PATH + 1];
  std::wstring base;
  const DWORD n = GetEnvironmentVariableW(variable, buffer, MAX_PATH + 1);
  if (n > 2 && n <= MAX_PATH &&
      ((buffer[1] == L':' && (buffer[2] == L'\\' || buffer[2] == L'/')) ||
       (buffer[0] == L'\\' && buffer[1] == L'\\')))
    base = buffer;
  else if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer)))
    base = buffer;
  else
    return L"";
  if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
  return base + L"Walzenritt";
}

static void tellLastError(char* why, int whySize, const char* what, const std::wstring& path) {
  std::snprintf(why, whySize, "%s %s (%s)", what, SysWin_utf8(path).c_str(),
                SysWin_reason(GetLastError()).c_str());
}

// %APPDATA%\Walzenritt: the variable when it names an absolute folder, else the roaming
// application data folder the system knows for the user.
bool Sys_enterDataFolder(char* why, int whySize) {
  const std::wstring folder = SysWin_gameFolder(L"APPDATA", CSIDL_APPDATA | CSIDL_FLAG_CREATE);
  if (folder.empty()) {
    std::snprintf(why, whySize, "the folder for application data is unknown");
    return false;
  }
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    tellLastError(why, whySize, "cannot make", folder);
    return false;
  }
  if (!SetCurrentDirectoryW(folder.c_str())) {
    tellLastError(why, whySize, "cannot change into", folder);
    return false;
  }
  return true;
}
