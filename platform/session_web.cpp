// session_web.cpp -- the session in a browser page: the page starts each game
#include "platform/session.h"

#include <emscripten.h>

// A page has no terminal to close, no signals and no display connection to lose.
void Session_catchSignals() {}
int Session_signalled() { return 0; }
bool Session_takeQuit() { return false; }
void Session_boxShowing(bool) {}
void Session_onDisplayLost(void (*)()) {}

// The page's start overlay resolves the promise on a click or a key: a gesture, after which
// the page may play sound, lock the pointer and go full screen.
EM_ASYNC_JS(int, awaitPlayer, (), {
  await Module['awaitPlayer']();
  return 1;
});

bool Session_awaitPlayer() { return awaitPlayer() != 0; }
