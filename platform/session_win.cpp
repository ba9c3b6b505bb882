// session_win.cpp -- Ctrl+C, a closed console window and the end of the Windows session
// (log-off, shut-down) end the game the orderly way, or save at once where the system does
// not wait for the orderly way
#include "platform/session.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <csignal>

#include "platform/sys.h"
#include "platform/vid_internal.h"

static volatile LONG signalled = 0;  // what asked to quit, as the signal it stands for
static volatile LONG reported = 0;   // the pump has told the loop
static volatile LONG boxUp = 0;

// Runs on a thread of its own, as a signal handler does elsewhere. Ctrl+C and Ctrl+Break
// (in the console the game was started from) ask to quit as SIGINT does. For a closed
// console, a log-off or a shut-down the system ends the process as soon as this returns,
// and after 5 s at the latest: the game's thread quits the orderly way and saves meanwhile,
// and ending the process ends this wait. A second request, or one while a box is up, ends
// the program at once.
static BOOL WINAPI onConsoleEvent(DWORD type) {
  LONG sig = 0;
  switch (type) {
    case CTRL_C_EVENT: sig = SIGINT; break;
    case CTRL_BREAK_EVENT: sig = SIGBREAK; break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: sig = SIGTERM; break;
    default: return FALSE;
  }
  if (signalled || boxUp) TerminateProcess(GetCurrentProcess(), 1);
  InterlockedExchange(&signalled, sig);
  if (sig == SIGTERM) Sleep(4500);
  return TRUE;
}

void Session_catchSignals() {
  signalled = reported = boxUp = 0;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

int Session_signalled() { return (int)signalled; }

bool Session_takeQuit() {
  if (!signalled || reported) return false;
  reported = 1;
  return true;
}

void Session_boxShowing(bool on) { InterlockedExchange(&boxUp, on ? 1 : 0); }

// The end of the Windows session reaches a program with windows as messages to them, sent
// while the game's thread pumps its events: the hook saves before the system ends us.
static void (*saveHook)() = nullptr;
static HWND hookedWindow = nullptr;
static WNDPROC sdlProc = nullptr;

static void noBox(const char*) {}

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;  // the game never holds up the end of the session
    case WM_ENDSESSION:
      // The process may be ended any moment after this returns: save now, once, without
      // boxes (nobody may be left to click one), then quit as a signal does.
      if (wParam) {
        static bool saved = false;
        if (!saved && saveHook) {
          saved = true;
          Sys_setMessageHook(noBox);
          saveHook();
        }
        InterlockedCompareExchange(&signalled, SIGTERM, 0);
      }
      return 0;
  }
  return CallWindowProcW(sdlProc, window, message, wParam, lParam);
}

void Session_onDisplayLost(void (*hook)()) {
  saveHook = hook;
  if (hookedWindow && !IsWindow(hookedWindow)) hookedWindow = nullptr;
  if (hookedWindow) return;
  SDL_Window* window = Vid_window();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!hook || !window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS)
    return;
  hookedWindow = info.info.win.window;
  sdlProc = (WNDPROC)SetWindowLongPtrW(hookedWindow, GWLP_WNDPROC, (LONG_PTR)windowProc);
}
