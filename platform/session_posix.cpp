// session_posix.cpp -- a closed terminal and a lost display end the game the orderly way, or as
// close to it as the state allows
#include "platform/session.h"

#include <SDL.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

#include "platform/sys.h"

static volatile sig_atomic_t signalled = 0;  // the signal that asks to quit
static volatile sig_atomic_t reported = 0;   // the pump has told the loop
static volatile sig_atomic_t boxUp = 0;

static void onSignal(int sig) {
  // A second signal, or one while a box waits for a click: the program ends now (the
  // save, if any, has had its chance).
  if (signalled || boxUp) _exit(1);
  signalled = sig;
}

void Session_catchSignals() {
  // With the terminal gone, a line to standard error may meet a closed pipe (a "| tee" that
  // ended with it); that must not end the game before it has saved.
  struct sigaction broken;
  if (sigaction(SIGPIPE, nullptr, &broken) == 0 && broken.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);

  signalled = reported = boxUp = 0;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction was;
    if (sigaction(sig, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;  // nohup
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
  }
}

int Session_signalled() { return signalled; }

bool Session_takeQuit() {
  if (!signalled || reported) return false;
  reported = 1;
  return true;
}

void Session_boxShowing(bool on) { boxUp = on; }

// Xlib's handler for a broken connection; it must not return.
typedef int (*IOErrorHandler)(void* display);
typedef IOErrorHandler (*SetIOErrorHandler)(IOErrorHandler);

static void (*lostHook)() = nullptr;

static void noBox(const char*) {}

static int onDisplayLost(void*) {
  static bool once = false;
  if (!once) {
    once = true;
    Sys_setMessageHook(noBox);  // standard error only: there is no display for a box
    if (lostHook) lostHook();
  }
  std::fputs("Walzenritt: the connection to the display is lost\n", stderr);
  std::fflush(stderr);
  // Xlib's default would exit() here, running static destructors while the sound thread
  // still mixes; nothing is left to flush.
  _exit(1);
}

void Session_onDisplayLost(void (*hook)()) {
  lostHook = hook;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || SDL_strcmp(driver, "x11") != 0) return;
  // SDL has libX11 loaded already; take its handler setter from that very copy.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return;
  auto set = (SetIOErrorHandler)dlsym(x11, "XSetIOErrorHandler");
  if (set) set(onDisplayLost);
  dlclose(x11);
}
