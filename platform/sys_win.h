// sys_win.h -- what the Windows files of the platform share: text from the system, and the
// game's folders under the user's application data
#pragma once
#include <windows.h>

#include <string>

std::string SysWin_utf8(const std::wstring& w);
// The system's words for an error code, without the line end.
std::string SysWin_reason(DWORD error);
// "<folder>\Walzenritt" (not made here): the folder is the environment variable when it
// names an absolute folder, else the system's folder `csidl`; empty when neither is known.
std::wstring SysWin_gameFolder(const wchar_t* variable, int csidl);
