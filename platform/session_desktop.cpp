// session_desktop.cpp -- on a desktop the program is one game: it starts at once
#include "platform/session.h"

bool Session_awaitPlayer() {
  static bool started = false;
  if (started) return false;
  started = true;
  return true;
}
