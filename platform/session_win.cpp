// session_win.cpp -- Ctrl+C, a closed console window and the end of the Windows session
// (log-off, shut-down) end the game the orderly way, or save at once where the system does
// not wait for the orderly way
#include "platform/session.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include "platform/sys.h"
#include "platform/vid_internal.h"

enum : UINT { WM_SAVE_NOW = WM_APP + 0x57 };  // "save now", posted by the console handler

static void (*saveHook)() = nullptr;
static HWND hookedWindow = nullptr;
static WNDPROC sdlProc = nullptr;
static HANDLE savedEvent = nullptr;

static void noBox(const char*) {}

// Once, and without boxes: nobody may be left to click one.
static void saveOnce() {
  static bool saved = false;
  if (saved || !saveHook) return;
  saved = true;
  Sys_setMessageHook(noBox);
  saveHook();
}

static void pushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

// Runs on the console's own thread. Ctrl+C and Ctrl+Break quit as SIGINT does elsewhere;
// for a closed console, a log-off or a shut-down the system ends the process as soon as
// this returns (and after 5 s at the latest), so the game's thread saves first.
static BOOL WINAPI onConsoleEvent(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      pushQuit();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      pushQuit();
      if (hookedWindow && savedEvent && PostMessageW(hookedWindow, WM_SAVE_NOW, 0, 0))
        WaitForSingleObject(savedEvent, 4000);
      return TRUE;
  }
  return FALSE;
}

void Session_quitOnHangup() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

// In front of SDL's window procedure: messages sent to the window while the game's thread
// pumps its events.
static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;  // the game never holds up the end of the session
    case WM_ENDSESSION:
      // The session ends: the process may be ended any moment after this returns.
      if (wParam) {
        saveOnce();
        pushQuit();
      }
      return 0;
    case WM_SAVE_NOW:
      saveOnce();
      SetEvent(savedEvent);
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
  if (!savedEvent) savedEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  hookedWindow = info.info.win.window;
  sdlProc = (WNDPROC)SetWindowLongPtrW(hookedWindow, GWLP_WNDPROC, (LONG_PTR)windowProc);
}
