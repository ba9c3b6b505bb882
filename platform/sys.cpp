// sys.cpp -- tick count, sleep, message boxes and debugger output over SDL
#include "platform/sys.h"

#include <SDL.h>

#include <cstdio>

#include "platform/session.h"
#include "platform/sys_target.h"
#include "platform/vid_internal.h"

static uint32_t (*clockHook)() = nullptr;
static void (*sleepHook)(uint32_t) = nullptr;
static void (*napHook)() = nullptr;
static void (*messageHook)(const char*) = nullptr;

bool Sys_open() { return SDL_Init(SDL_INIT_EVENTS) == 0; }
void Sys_close() { SDL_Quit(); }

uint32_t Sys_ticks() {
  if (clockHook) return clockHook();
  return (uint32_t)SDL_GetTicks();
}

void Sys_sleep(uint32_t ms) {
  if (sleepHook) {
    sleepHook(ms);
    return;
  }
  SysOs_sleep(ms);
}

void Sys_idle(uint32_t ms) {
  if (sleepHook) {
    sleepHook(ms);
    return;
  }
  // The event is left in the queue for the next pump.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WaitEventTimeout(nullptr, (int)ms);
  else SDL_Delay(ms);
}

void Sys_nap() {
  if (napHook) {
    napHook();
    return;
  }
  // A clock of the test's own moves only when the test's sleep moves it.
  if (sleepHook) {
    sleepHook(1);
    return;
  }
  SysOs_nap();
}

void Sys_message(const char* text) {
  std::fprintf(stderr, "Walzenritt: %s\n", text);
  if (messageHook) {
    messageHook(text);
    return;
  }
  // Without a video driver no box can be shown (Windows shows one all the same), and a
  // program asked to quit by a signal shows none; standard error already has the text.
  if ((!SDL_WasInit(SDL_INIT_VIDEO) && !SysOs_boxWithoutVideo()) || Session_signalled()) return;
  // Return, the keypad's Enter and Escape dismiss the box as a click on OK does.
  const SDL_MessageBoxButtonData ok = {
      SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
  const SDL_MessageBoxData box = {SDL_MESSAGEBOX_ERROR, Vid_window(), "Walzenritt", text, 1, &ok,
                                  nullptr};
  int pressed = 0;
  Session_boxShowing(true);
  SDL_ShowMessageBox(&box, &pressed);
  Session_boxShowing(false);
}

static void (*debugHook)(const char*) = nullptr;
void Sys_debug(const char* text) {
  if (debugHook) debugHook(text);
  else std::fputs(text, stderr);
}
void Sys_setDebugHook(void (*hook)(const char*)) { debugHook = hook; }

void Sys_headless() {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  SDL_setenv("SDL_RENDER_DRIVER", "software", 1);
}

void Sys_setClock(uint32_t (*clock)()) { clockHook = clock; }
void Sys_setSleep(void (*sleeper)(uint32_t)) { sleepHook = sleeper; }
void Sys_setNap(void (*yielder)()) { napHook = yielder; }
void Sys_setMessageHook(void (*hook)(const char*)) { messageHook = hook; }
